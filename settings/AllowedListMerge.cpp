/*
 * Merges by counting: each distinct line gets a final count from its counts in the three lists,
 * and the result is then filled up to those counts, from `mine` first and `theirs` second. Lines
 * compare exactly, case and blanks included, unlike in AllowedListFile::Add.
 */
#include "AllowedListMerge.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

using Counts = std::map<std::string, int>;

Counts Count(const std::vector<CString>& lines) {
    Counts counts;
    for (const CString& line : lines)
        ++counts[line.str()];
    return counts;
}

int Of(const Counts& counts, const std::string& line) {
    const auto found = counts.find(line);
    return found == counts.end() ? 0 : found->second;
}

} // namespace

std::vector<CString> AllowedListMerge::Merge(const std::vector<CString>& base,
                                             const std::vector<CString>& theirs,
                                             const std::vector<CString>& mine) {
    const Counts baseCounts = Count(base);
    const Counts theirCounts = Count(theirs);
    const Counts myCounts = Count(mine);

    // How often each line ends up.
    Counts wanted;
    const auto decide = [&](const std::string& line) {
        const int was = Of(baseCounts, line);
        const int mineBy = Of(myCounts, line) - was;
        const int theirsBy = Of(theirCounts, line) - was;
        // The sum serves when one side made no change or the two pull apart: from 1, mine 0 and
        // theirs 2 give -1 + 1, so one copy stays. From 1, mine 2 and theirs 3 give the larger
        // change, +2, so three.
        int by = mineBy + theirsBy;
        if (mineBy > 0 && theirsBy > 0)
            by = std::max(mineBy, theirsBy);
        else if (mineBy < 0 && theirsBy < 0)
            by = std::min(mineBy, theirsBy);
        wanted[line] = std::max(0, was + by);
    };
    for (const Counts* counts : {&baseCounts, &theirCounts, &myCounts})
        for (const auto& [line, count] : *counts)
            decide(line);

    std::vector<CString> merged;
    Counts taken;
    for (const CString& line : mine)
        if (taken[line.str()] < wanted[line.str()]) {
            ++taken[line.str()];
            merged.push_back(line);
        }
    // Adds only the copies that `mine` left short of the wanted count.
    for (const CString& line : theirs)
        if (taken[line.str()] < wanted[line.str()]) {
            ++taken[line.str()];
            merged.push_back(line);
        }
    return merged;
}
