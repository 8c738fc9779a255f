// What the Statistics and Allowed pages do alike with the selected line of their list.
#pragma once

#include "platform/CString.h"
#include "platform/qt/CListBox.h"

class CWnd;

class ListPageCommands {
public:
    // The selected line; false, with `line` untouched, when nothing is selected.
    static bool SelectedLine(const CListBox& list, CString& line);
    // Removes the selected line; nothing without a selection.
    static void DeleteSelected(CListBox& list);
    // Puts the selected line on the clipboard for `page`; nothing without a selection.
    static void CopySelected(CWnd& page, const CListBox& list);
};
