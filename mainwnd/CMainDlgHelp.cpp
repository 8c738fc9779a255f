// Help and the About box, from the tray menu, the help button and the system menu.
#include "CMainDlg.h"

#include "help/CAboutDlg.h"
#include "help/HelpPage.h"
#include "res/ResourceIds.h"

void CMainDlg::OnHelpButton() {
    HelpPage::Open();
}

void CMainDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal();
}

void CMainDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, lParam);
    }
}
