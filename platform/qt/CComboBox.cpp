/*
 * Gives a QComboBox the selection and text calls of the platform's combo box. A wrapper with no
 * QComboBox behind it reports zero entries or CB_ERR.
 */
#include "CComboBox.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {
QComboBox* Combo(const CWnd* wnd) {
    return qobject_cast<QComboBox*>(wnd->Widget());
}
} // namespace

int CComboBox::GetCount() const {
    QComboBox* box = Combo(this);
    return box ? box->count() : 0;
}

int CComboBox::GetCurSel() const {
    QComboBox* box = Combo(this);
    return box ? box->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    QComboBox* box = Combo(this);
    if (!box)
        return CB_ERR;
    // Qt emits its change signals for selections made by code too; blocking them keeps this one
    // silent.
    QSignalBlocker quiet(box);
    if (index < 0 || index >= box->count()) {
        box->setCurrentIndex(-1);
        return CB_ERR;
    }
    box->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, CString& text) const {
    QComboBox* box = Combo(this);
    if (!box || index < 0 || index >= box->count())
        return CB_ERR;
    // MakeControl stored the template's own bytes as item data, so no conversion back from Qt's
    // text is needed.
    QByteArray bytes = box->itemData(index).toByteArray();
    text = CString(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return text.GetLength();
}
