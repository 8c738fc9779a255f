#pragma once

#include "CWnd.h"

class CComboBox : public CWnd {
public:
    int AddString(LPCSTR text);
    int GetCount() const;
    int GetCurSel() const;    // CB_ERR (-1) when nothing is selected
    int SetCurSel(int index); // out of range clears the selection and returns CB_ERR
    int GetLBText(int index, CString& text) const;
};
