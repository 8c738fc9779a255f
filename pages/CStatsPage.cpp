#include "CStatsPage.h"

#include "CAllowedPage.h"
#include "ListPageCommands.h"
#include "help/CLinkStatic.h"
#include "platform/Shell.h"
#include "platform/qt/CMenu.h"
#include "res/ResourceIds.h"
#include "settings/DataFiles.h"
#include "settings/HistoryLog.h"
#include "settings/InstallPath.h"
#include "settings/ReportLine.h"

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
    CString line;
    if (!ListPageCommands::SelectedLine(m_list, line))
        return false;
    address = ReportLine::Address(line);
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
    ListPageCommands::DeleteSelected(m_list);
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
    ListPageCommands::CopySelected(*this, m_list);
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

// Both act on Log.txt in the install directory as the registry holds it now, not as it was
// loaded.
void CStatsPage::OnShowHistory() {
    CString directory;
    if (!InstallPath::Read(directory))
        return;
    ShellExecute(nullptr, "open", DataFiles::History(directory), nullptr, nullptr, SW_SHOW);
}

void CStatsPage::OnClearHistory() {
    CString directory;
    if (!InstallPath::Read(directory))
        return;
    // While another opener holds the file nothing changes; a FIFO or a device under the name
    // is no history to clear.
    HistoryLog::Clear(directory);
}
