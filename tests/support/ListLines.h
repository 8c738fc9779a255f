// The lines a list box shows, in order, as the user reads them.
#pragma once

#include "platform/qt/CListBox.h"

#include <string>
#include <vector>

inline std::vector<std::string> ListLines(const CListBox& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        lines.push_back(text.str());
    }
    return lines;
}
