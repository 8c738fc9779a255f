#include "CStatsPage.h"

#include "res/ResourceIds.h"

BEGIN_MESSAGE_MAP(CStatsPage, CDialog)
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
