/*
 * Asks for one address and, on OK, copies the edit box's text into m_strAddress for the caller to
 * read.
 */
#include "CAddressDlg.h"

#include "res/ResourceIds.h"

CAddressDlg::CAddressDlg(CWnd* parent) : CDialog(IDD_ADDRESS, parent) {}

CAddressDlg::~CAddressDlg() = default;

void CAddressDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ADDRESS, m_strAddress);
}

void CAddressDlg::OnOK() {
    if (CWnd* edit = GetDlgItem(IDC_ADDRESS))
        edit->GetWindowText(m_strAddress);
    CDialog::OnOK();
}
