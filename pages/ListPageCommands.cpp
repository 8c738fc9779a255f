/*
 * Commands on a list's selected line; copying reuses SelectedLine and passes the text to
 * ClipboardText.
 */
#include "ListPageCommands.h"

#include "ClipboardText.h"

bool ListPageCommands::SelectedLine(const CListBox& list, CString& line) {
    const int selected = list.GetCurSel();
    if (selected == LB_ERR)
        return false;
    list.GetText(selected, line);
    return true;
}

void ListPageCommands::DeleteSelected(CListBox& list) {
    const int selected = list.GetCurSel();
    if (selected == LB_ERR)
        return;
    // LB_ERR is negative and would become a huge index in this cast, hence the check first.
    list.DeleteString(static_cast<UINT>(selected));
}

void ListPageCommands::CopySelected(CWnd& page, const CListBox& list) {
    CString line;
    if (SelectedLine(list, line))
        ClipboardText::Copy(page, line);
}
