#include "CAllowedPage.h"

#include "CAddressDlg.h"
#include "ListPageCommands.h"
#include "help/CLinkStatic.h"
#include "res/ResourceIds.h"

CAllowedPage* g_pAllowedPage = nullptr;

BEGIN_MESSAGE_MAP(CAllowedPage, CDialog)
ON_LBN_SELCHANGE(IDC_LIST, OnSelchangeList)
ON_BN_CLICKED(IDC_ADD, OnAdd)
ON_BN_CLICKED(IDC_DELETE, OnDelete)
ON_BN_CLICKED(IDC_CLEAR, OnClear)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_COPY, OnCopy)
END_MESSAGE_MAP()

CAllowedPage::CAllowedPage(CWnd* parent) : CDialog(IDD_ALLOWED, parent) {}

CAllowedPage::~CAllowedPage() {
    // The page outlives every use of the pointer; leave none dangling all the same.
    if (g_pAllowedPage == this)
        g_pAllowedPage = nullptr;
}

void CAllowedPage::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LIST, m_list);
}

BOOL CAllowedPage::OnInitDialog() {
    CDialog::OnInitDialog();
    g_pAllowedPage = this;
    return TRUE;
}

// Every button reads the selection when it is pressed.
void CAllowedPage::OnSelchangeList() {}

void CAllowedPage::OnAdd() {
    CAddressDlg dialog;
    if (dialog.DoModal() != IDOK)
        return;
    // Tested only now: with a full list the dialog still opens and its text is dropped.
    if (m_list.GetCount() >= MaxLines)
        return;
    if (dialog.m_strAddress.IsEmpty())
        return;
    m_list.AddString(dialog.m_strAddress);
}

void CAllowedPage::OnDelete() {
    ListPageCommands::DeleteSelected(m_list);
}

void CAllowedPage::OnClear() {
    m_list.ResetContent();
}

void CAllowedPage::OnBrowse() {
    CString address;
    if (ListPageCommands::SelectedLine(m_list, address))
        CLinkStatic::OpenAddress(address, SW_SHOW);
}

void CAllowedPage::OnCopy() {
    ListPageCommands::CopySelected(*this, m_list);
}
