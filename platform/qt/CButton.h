/*
 * Wraps push buttons, check boxes and group boxes, adding a check state for check boxes.
 */
#pragma once

#include "CWnd.h"

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int state);
};
