#include "CAllowedPage.h"

#include "res/ResourceIds.h"

CAllowedPage* g_pAllowedPage = nullptr;

BEGIN_MESSAGE_MAP(CAllowedPage, CDialog)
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
