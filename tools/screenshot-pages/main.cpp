// Pictures of the settings dialog, one per page, as a person sees it: the main dialog made
// by the program's own classes, loaded from the registered install directory (option.ini,
// WhiteList.txt), with a few report lines on the Statistics page, each page opened by the
// tray menu's command for it and the window grabbed to a PNG file.
//
//   screenshot-pages OUTDIR
//
// Runs on whatever display Qt is given (scripts/screenshot-pages starts it under Xvfb with
// its own XDG folders and install directory).
#include "mainwnd/CMainDlg.h"
#include "pages/CStatsPage.h"
#include "platform/qt/CWinApp.h"
#include "platform/qt/ResourceTable.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"
#include "settings/ReportLine.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

class ScreenshotApp : public CWinApp {
public:
    ScreenshotApp() : CWinApp("velmora") {}
};

void Serve(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Reports as the poll would have listed them, at fixed times of one morning.
const char* const kReports[] = {
    "http://ads.example.com/popup.html?id=1",
    "http://www.例子.cn/广告/弹出窗口.htm",
    "http://banner.example.net/window?size=468x60&campaign=spring",
    "http://新闻.example.com.cn/tanchu/",
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot-pages OUTDIR\n");
        return 2;
    }
    const std::string outDir = argv[1];
    std::filesystem::create_directories(outDir);

    QApplication qtApp(argc, argv);
    SetResourceTable(&g_resourceTable);
    ScreenshotApp app;
    CMainDlg dlg;
    app.m_pMainWnd = &dlg;
    if (!dlg.Create(IDD_MAIN) || !dlg.m_shared.GetView() || dlg.m_installDir.IsEmpty()) {
        std::fprintf(stderr, "screenshot-pages: the dialog could not load its settings "
                             "(is an install directory registered?)\n");
        return 1;
    }
    auto* stats = &dlg.m_tab.Statistics();
    std::time_t when = 1046163907; // 2003-02-25 09:05:07 UTC
    for (const char* report : kReports) {
        stats->m_list.AddString(ReportLine::Format(when, report, std::strlen(report)));
        when += 97;
    }
    Serve(400); // past the start-up hide

    const struct {
        UINT command;
        const char* file;
    } pages[] = {
        {ID_SHOW_SETTINGS, "page-general.png"},
        {ID_SHOW_STATISTICS, "page-statistics.png"},
        {ID_SHOW_ALLOWED, "page-allowed.png"},
    };
    int failures = 0;
    for (const auto& page : pages) {
        dlg.SendMessage(WM_COMMAND, page.command, 0);
        Serve(300);
        const QImage image = dlg.Widget()->grab().toImage();
        const std::string path = outDir + "/" + page.file;
        if (image.isNull() || !image.save(QString::fromStdString(path))) {
            std::fprintf(stderr, "screenshot-pages: cannot write %s\n", path.c_str());
            ++failures;
            continue;
        }
        std::printf("%s %dx%d\n", path.c_str(), image.width(), image.height());
    }
    dlg.DestroyWindow();
    return failures ? 1 : 0;
}
