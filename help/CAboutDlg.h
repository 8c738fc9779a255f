/*
 * A CDialog with no state or handlers of its own.
 */
#pragma once

#include "platform/qt/CDialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
