#pragma once

#include "CWnd.h"

class CComboBox : public CWnd {
public:
    int GetCurSel() const;    // CB_ERR (-1) when nothing is selected
    int SetCurSel(int index); // out of range clears the selection and returns CB_ERR
    // Tests read back the entries the template filled in.
    int GetCount() const;
    int GetLBText(int index, CString& text) const;
};
