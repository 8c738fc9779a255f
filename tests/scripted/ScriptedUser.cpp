// The program as shipped, with a scripted user: once the main dialog runs, it opens what its
// first argument names, as a click would, and prints "open" as soon as that box, dialog or
// menu runs its own loop. End-to-end tests then end the session from inside that loop.
//   about           the About box (tray menu "关于...")
//   tray-menu       the tray menu (a right click on the icon)
//   wav-chooser     the wav-file chooser of the General page
//   address-dialog  the address dialog of the Allowed page
//   start-up        no box: the session's end comes before the main dialog's loop exists
//   gate            no box: the application prints "gate" and waits for one byte on standard
//                   input before it starts (and so before its look at the window title), so
//                   that copies released together from one pipe look at the same moment
//   allowed-page    no box: prints the Allowed page's lines, "allowed" and a tab before each,
//                   on one line whenever they change (the browser's end-to-end tests read it)
#include "app/CBlockerApp.h"
#include "mainwnd/CMainDlg.h"
#include "pages/CAllowedPage.h"
#include "pages/CGeneralPage.h"
#include "platform/qt/CDialog.h"
#include "platform/qt/ResourceTable.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QApplication>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The shipped application, held at the gate when asked to be.
class ScriptedApp : public CBlockerApp {
public:
    bool gated = false;

    BOOL InitInstance() override {
        if (gated) {
            std::puts("gate");
            std::fflush(stdout);
            char byte = 0;
            while (::read(0, &byte, 1) < 0 && errno == EINTR) {
            }
        }
        return CBlockerApp::InitInstance();
    }
};

ScriptedApp theApp;

bool g_told = false;

void TellOpen() {
    if (g_told)
        return;
    g_told = true;
    std::puts("open");
    std::fflush(stdout);
}

void Act(const std::string& what, CMainDlg& main) {
    if (what == "about")
        main.PostMessage(WM_COMMAND, ID_ABOUT, 0);
    else if (what == "tray-menu")
        main.m_tray.PostMessage(WM_TRAY_NOTIFY, IDR_TRAYMENU, WM_RBUTTONUP);
    else if (what == "wav-chooser")
        main.m_tab.General().PostMessage(WM_COMMAND, MAKEWPARAM(IDC_CHOOSEWAV, BN_CLICKED), 0);
    else if (what == "address-dialog")
        main.m_tab.Allowed().PostMessage(WM_COMMAND, MAKEWPARAM(IDC_ADD, BN_CLICKED), 0);
    else if (what == "start-up")
        std::raise(SIGTERM);
}

// The list as the user sees it, polled: whatever changes it (a load, a merge) shows.
void WatchAllowedPage(CMainDlg& main) {
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [&main, shown = std::string("\n")]() mutable {
        const CListBox& list = main.m_tab.Allowed().m_list;
        std::string lines = "allowed";
        for (int i = 0; i < list.GetCount(); ++i) {
            CString line;
            list.GetText(i, line);
            lines += '\t';
            lines += line.str();
        }
        if (lines == shown)
            return;
        shown = lines;
        std::printf("%s\n", lines.c_str());
        std::fflush(stdout);
    });
    watch->start(50);
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    theApp.gated = what == "gate";
    SetResourceTable(&g_resourceTable);
    CDialog::SetModalHookForTesting([what](CDialog& dialog) {
        auto* main = dynamic_cast<CMainDlg*>(&dialog);
        if (!main) {
            TellOpen(); // a modal dialog of ours is initialised and about to run its loop
            return;
        }
        if (what == "allowed-page") {
            WatchAllowedPage(*main);
            return;
        }
        // Menus and the file dialog are seen from outside: the active pop-up or modal widget.
        auto* watch = new QTimer(qApp);
        QObject::connect(watch, &QTimer::timeout, [] {
            if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
                TellOpen();
        });
        watch->start(20);
        Act(what, *main);
    });
    return AfxWinMain(argc, argv);
}
