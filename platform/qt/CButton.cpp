/*
 * Reads and sets the state of a check box; on another kind of button GetCheck gives BST_UNCHECKED
 * and SetCheck does nothing.
 */
#include "CButton.h"

#include <QCheckBox>

int CButton::GetCheck() const {
    auto* box = qobject_cast<QCheckBox*>(Widget());
    return box && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
    if (auto* box = qobject_cast<QCheckBox*>(Widget()))
        box->setChecked(state != BST_UNCHECKED);
}
