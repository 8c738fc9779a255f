// A tab control: a row of tabs over a framed display area. Selecting a tab by program
// sends no TCN_SELCHANGE; a click by the user does, to the parent, which reflects it.
#pragma once

#include "CWnd.h"

class CTabCtrl : public CWnd {
public:
    LONG InsertItem(int index, LPCSTR text);
    int GetItemCount() const; // tests count the tabs the dialog inserted
    int GetCurSel() const;
    int SetCurSel(int index); // previous selection, or -1
    int GetCurFocus() const;
    BOOL GetItemRect(int index, LPRECT rect) const; // in the control's client coordinates
};
