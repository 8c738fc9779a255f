// The application object and the framework's entry point.
#pragma once

#include "CCmdTarget.h"
#include "platform/CString.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual void WinHelp(std::uintptr_t data, UINT command);

    HICON LoadIcon(UINT resourceId) const;
    void SetRegistryKey(LPCSTR key);
    void Enable3dControlsStatic() {}

    CWnd* m_pMainWnd = nullptr;
    CString m_pszAppName; // the executable's name without extension unless given
    CString m_pszRegistryKey;

protected:
    void OnHelp();
    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
void AfxEnableControlContainer();

// The framework's entry point: sets up the window system (Qt's offscreen platform when there
// is no display), turns SIGTERM, SIGINT and SIGHUP into the session's end (WM_ENDSESSION for
// the main window, every nested loop left, waits for the record's mutex given up), and runs
// the application object's InitInstance.
int AfxWinMain(int argc, char** argv);
