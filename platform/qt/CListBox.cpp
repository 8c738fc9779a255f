/*
 * Keeps each line twice in a QListWidget: converted text for display and the original bytes as
 * item data, from which GetText reads. The methods look the widget up on each call and report
 * failure, or a count of 0, when there is none. Changes made by program run with the widget's
 * signals blocked, so they don't look like the user's choices.
 */
#include "CListBox.h"

#include "Codec.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace {

QListWidget* List(const CWnd* wnd) {
    return qobject_cast<QListWidget*>(wnd->Widget());
}

QListWidgetItem* MakeItem(const std::string& bytes) {
    auto* item = new QListWidgetItem(Codec::ToQt(bytes));
    item->setData(Qt::UserRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return item;
}

} // namespace

int CListBox::AddString(const CString& text) {
    QListWidget* list = List(this);
    if (!list)
        return LB_ERR;
    QSignalBlocker quiet(list);
    list->addItem(MakeItem(text.str()));
    return list->count() - 1;
}

// The unsigned index makes one range check enough, as -1 turns into a huge value and is refused.
int CListBox::DeleteString(UINT index) {
    QListWidget* list = List(this);
    if (!list || index >= static_cast<UINT>(list->count()))
        return LB_ERR;
    QSignalBlocker quiet(list);
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete list->takeItem(static_cast<int>(index));
    // As with the system's list box, no line is selected afterwards.
    list->clearSelection();
    list->setCurrentRow(-1);
    return list->count();
}

void CListBox::ResetContent() {
    if (QListWidget* list = List(this)) {
        QSignalBlocker quiet(list);
        list->clear();
    }
}

int CListBox::GetCount() const {
    QListWidget* list = List(this);
    return list ? list->count() : 0;
}

int CListBox::GetCurSel() const {
    QListWidget* list = List(this);
    if (!list)
        return LB_ERR;
    // The selection is asked for, not the current row, because Qt can have a current row that
    // isn't selected.
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? LB_ERR : list->row(selected.first());
}

int CListBox::SetCurSel(int index) {
    QListWidget* list = List(this);
    if (!list)
        return LB_ERR;
    QSignalBlocker quiet(list);
    // Any index out of range clears the selection, but only -1 counts as success: with three
    // lines, 3 clears it and returns LB_ERR.
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return index == -1 ? 0 : LB_ERR;
    }
    list->setCurrentRow(index);
    list->item(index)->setSelected(true);
    return index;
}

int CListBox::GetText(int index, CString& text) const {
    QListWidget* list = List(this);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    QByteArray bytes = list->item(index)->data(Qt::UserRole).toByteArray();
    text = CString(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return text.GetLength();
}
