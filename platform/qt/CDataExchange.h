#pragma once

#include "platform/CString.h"

class CWnd;
class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};

// Binds a member control to the dialog's control with that id.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// Exchanges a control's text with a string.
void DDX_Text(CDataExchange* dx, int id, CString& value);
