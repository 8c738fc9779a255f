#include "CStatsPage.h"

#include "CAllowedPage.h"
#include "ClipboardText.h"
#include "app/CLinkStatic.h"
#include "channel/InstallPath.h"
#include "mainwnd/CMainDlg.h"
#include "platform/CFile.h"
#include "platform/CMenu.h"
#include "platform/Shell.h"
#include "res/ResourceIds.h"

BEGIN_MESSAGE_MAP(CStatsPage, CDialog)
ON_LBN_SELCHANGE(IDC_LIST, OnSelchangeList)
ON_BN_CLICKED(IDC_ADD, OnAllow)
ON_BN_CLICKED(IDC_DELETE, OnDelete)
ON_BN_CLICKED(IDC_CLEAR, OnClear)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_COPY, OnCopy)
ON_BN_CLICKED(IDC_HISTORY, OnHistory)
ON_COMMAND(ID_SHOW_HISTORY, OnShowHistory)
ON_COMMAND(ID_CLEAR_HISTORY, OnClearHistory)
END_MESSAGE_MAP()

namespace {

// Log.txt in the install directory as the registry holds it now, not as it was loaded.
bool HistoryPath(CString& path) {
    CString directory;
    if (!InstallPath::Read(directory))
        return false;
    path.Format("%s/Log.txt", directory.GetString());
    return true;
}

} // namespace

CStatsPage::CStatsPage(CWnd* parent) : CDialog(IDD_STATS, parent) {}

CStatsPage::~CStatsPage() = default;

void CStatsPage::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LIST, m_list);
}

BOOL CStatsPage::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

bool CStatsPage::SelectedAddress(CString& address) const {
    const int selected = m_list.GetCurSel();
    if (selected == LB_ERR)
        return false;
    CString line;
    m_list.GetText(selected, line);
    address = line.Mid(ReportPrefixLength);
    return true;
}

// Every button reads the selection when it is pressed.
void CStatsPage::OnSelchangeList() {}

void CStatsPage::OnAllow() {
    if (m_list.GetCurSel() == LB_ERR || !g_pAllowedPage)
        return;
    // The Allowed page's own limit holds here too: past it the next load would drop lines
    // and the save after that would delete them from the file.
    if (g_pAllowedPage->m_list.GetCount() >= CAllowedPage::MaxLines)
        return;
    CString address;
    SelectedAddress(address);
    g_pAllowedPage->m_list.AddString(address);
}

void CStatsPage::OnDelete() {
    const int selected = m_list.GetCurSel();
    if (selected == LB_ERR)
        return;
    m_list.DeleteString(static_cast<UINT>(selected));
}

void CStatsPage::OnClear() {
    m_list.ResetContent();
}

void CStatsPage::OnBrowse() {
    CString address;
    if (!SelectedAddress(address))
        return;
    CLinkStatic::OpenAddress(address, SW_SHOW);
}

void CStatsPage::OnCopy() {
    const int selected = m_list.GetCurSel();
    if (selected == LB_ERR)
        return;
    CString line;
    m_list.GetText(selected, line);
    ClipboardText::Copy(*this, line);
}

void CStatsPage::OnHistory() {
    CWnd* button = GetDlgItem(IDC_HISTORY);
    if (!button)
        return;
    CRect rect;
    button->GetWindowRect(&rect);
    CMenu menu;
    if (!menu.LoadMenu(IDR_HISTORYMENU))
        return;
    if (CMenu* popup = menu.GetSubMenu(0)) {
        SetForegroundWindow();
        // The menu's loop keeps serving the timers: reports arriving now are still listed.
        popup->TrackPopupMenu(TPM_NONOTIFY, rect.left, rect.bottom, this);
        PostMessage(WM_NULL);
    }
    menu.DestroyMenu();
}

void CStatsPage::OnShowHistory() {
    CString path;
    if (!HistoryPath(path))
        return;
    ShellExecute(nullptr, "open", path, nullptr, nullptr, SW_SHOW);
}

void CStatsPage::OnClearHistory() {
    CString path;
    if (!HistoryPath(path))
        return;
    // Truncates only once the file is ours: while another opener holds it nothing changes.
    // Cutting a file is a write here, so it is opened for writing though nothing is written.
    CFile file;
    if (file.Open(path,
                  CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary))
        file.Close();
}
