// Two changes of the allowed list made apart, put together: the Allowed page's unsaved edits
// and what another program (the browser's "always allow") wrote to WhiteList.txt meanwhile.
#pragma once

#include "platform/CString.h"

#include <vector>

class AllowedListMerge {
public:
    // `base` is the list both started from (as last loaded or saved), `theirs` the file now,
    // `mine` the page. Each line counts as often as it occurs; a side's change of a line's
    // count is kept: what one side added or removed and the other left alone, added or removed
    // once. Where both added a line it is there as often as the side that added more has it;
    // where both removed it, as often as the side that removed more. The result is `mine` in
    // its order, less its removed lines (the later copies first), then the lines to add in
    // `theirs`'s order.
    static std::vector<CString> Merge(const std::vector<CString>& base,
                                      const std::vector<CString>& theirs,
                                      const std::vector<CString>& mine);
};
