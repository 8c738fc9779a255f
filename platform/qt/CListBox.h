// A list box of 8-bit lines. The bytes of every line are kept exactly as added, so lines
// that are not valid code page 936 survive; only their display is converted.
#pragma once

#include "CWnd.h"

class CListBox : public CWnd {
public:
    int AddString(const CString& text);
    int DeleteString(UINT index); // remaining count, or LB_ERR
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const; // LB_ERR when nothing is selected
    // -1 clears the selection; LB_ERR when out of range. Tests select as the user would.
    int SetCurSel(int index);
    int GetText(int index, CString& text) const; // length, or LB_ERR
};
