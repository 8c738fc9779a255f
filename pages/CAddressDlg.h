// The small modal dialog that asks for one allowed address.
#pragma once

#include "platform/qt/CDialog.h"

class CAddressDlg : public CDialog {
public:
    explicit CAddressDlg(CWnd* parent = nullptr);
    ~CAddressDlg() override;

    // The address as typed: no length limit, no check of its form.
    CString m_strAddress;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
