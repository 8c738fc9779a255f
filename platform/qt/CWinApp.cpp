#include "CWinApp.h"

#include "CWnd.h"
#include "NestedLoop.h"
#include "User.h"
#include "platform/Kernel.h"
#include "platform/SessionEnd.h"

#include <QApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

CWinApp* g_app = nullptr;
int g_signalPipe[2] = {-1, -1};

void OnSessionSignal(int signo) {
    // Noted at once, so that a wait for the record's mutex gives up even though no loop
    // runs to read the pipe.
    SessionEnd::Note();
    const unsigned char byte = static_cast<unsigned char>(signo);
    const int saved = errno;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// Without a display the program still does its main job, on Qt's offscreen platform.
void ChoosePlatform() {
    if (std::getenv("QT_QPA_PLATFORM"))
        return;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return;
    if (display && *display) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const bool ok = c && !xcb_connection_has_error(c);
        if (c)
            xcb_disconnect(c);
        if (ok)
            return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

CString DefaultAppName() {
    char path[4096] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    CString full(path);
    CString name = full.Mid(full.ReverseFind('/') + 1);
    const int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

} // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR appName) {
    g_app = this;
    m_pszAppName = appName ? CString(appName) : DefaultAppName();
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

void CWinApp::WinHelp(std::uintptr_t, UINT) {}

void CWinApp::OnHelp() {
    WinHelp(0, 0);
}

HICON CWinApp::LoadIcon(UINT resourceId) const {
    return LoadIconResource(resourceId);
}

void CWinApp::SetRegistryKey(LPCSTR key) {
    m_pszRegistryKey = key ? key : "";
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}

void AfxEnableControlContainer() {}

int AfxWinMain(int argc, char** argv) {
    ChoosePlatform();
    QApplication application(argc, argv);
    // The program lives hidden in the notification area: no window closing ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // SIGTERM, SIGINT and SIGHUP end the session: the main window treats them as its exit
    // command, so the browser side learns that blocking is off, and every nested loop is
    // left, so the process ends whatever box or menu is open.
    std::unique_ptr<QSocketNotifier> notifier;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
            unsigned char byte;
            while (::read(g_signalPipe[0], &byte, 1) == 1) {
            }
            EndSession();
        });
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnSessionSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signo : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signo, &action, nullptr);
    }

    CWinApp* app = AfxGetApp();
    int code = 0;
    if (app) {
        app->InitInstance();
        code = app->ExitInstance();
    }
    return code;
}
