#include "CBlockerApp.h"

#include "channel/MainWindowTitle.h"
#include "help/HelpPage.h"
#include "mainwnd/CMainDlg.h"
#include "platform/qt/User.h"

CBlockerApp::CBlockerApp() = default;

BOOL CBlockerApp::InitInstance() {
    AfxEnableControlContainer();
    // A running copy keeps its title while it lives; a new one leaves without a trace. The
    // check and the taking of the title are one step, so that of copies started at the same
    // moment exactly one goes on.
    if (!ReserveWindowTitle(MainWindowTitle))
        return FALSE;
    SetRegistryKey("Trennic");
    Enable3dControlsStatic();
    {
        CMainDlg dialog(nullptr);
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
    }
    return FALSE;
}

void CBlockerApp::WinHelp(std::uintptr_t, UINT) {
    HelpPage::Open();
}
