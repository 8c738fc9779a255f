// The Allowed page's unsaved edits put together with the file's change made meanwhile: each
// side's additions and removals survive, in the page's order.
#include "settings/AllowedListMerge.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::vector<CString> Cs(const Lines& lines) {
    return {lines.begin(), lines.end()};
}

// `base` is the list both sides started from. An addition or removal is told by comparing a side
// with it, so the same two lists can merge differently over another base.
struct MergeRow {
    const char* name;
    Lines base, theirs, mine, merged;
};

void PrintTo(const MergeRow& row, std::ostream* os) {
    *os << row.name;
}

class AllowedListMergeTest : public ::testing::TestWithParam<MergeRow> {};

TEST_P(AllowedListMergeTest, KeepsBothSidesChanges) {
    const MergeRow& row = GetParam();
    Lines merged;
    // Taken over in the order Merge returns them, without sorting, because the order is part of
    // what the rows check.
    for (const CString& line : AllowedListMerge::Merge(Cs(row.base), Cs(row.theirs), Cs(row.mine)))
        merged.push_back(line.str());
    EXPECT_EQ(merged, row.merged);
}

// Lines that only the file gained go after the page's own: {"a", "m"} and {"a", "x"} over {"a"}
// give a, m, x. A line both sides added appears once. Twins are counted one by one: if the page
// drops its single "a" while the file gains a second, one is left. When one twin of a, b, a is
// dropped, the later goes.
const MergeRow kRows[] = {
    {"NothingChanged", {"a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}},
    {"OnlyTheirsAdded", {"a"}, {"a", "x"}, {"a"}, {"a", "x"}},
    {"OnlyMineAdded", {"a"}, {"a"}, {"a", "m"}, {"a", "m"}},
    {"BothAddedOthers", {"a"}, {"a", "x"}, {"a", "m"}, {"a", "m", "x"}},
    {"BothAddedTheSame", {"a"}, {"a", "x"}, {"x", "a"}, {"x", "a"}},
    {"MineDeletedTheirsAdded", {"a", "b"}, {"a", "b", "x"}, {"b"}, {"b", "x"}},
    {"TheirsDeletedMineAdded", {"a", "b"}, {"b"}, {"a", "b", "m"}, {"b", "m"}},
    {"BothDeletedTheSame", {"a", "b"}, {"b"}, {"b"}, {"b"}},
    {"MineClearedTheirsAdded", {"a", "b"}, {"a", "b", "x"}, {}, {"x"}},
    {"MineReorderedTheirsAdded", {"a", "b"}, {"a", "b", "x"}, {"b", "a"}, {"b", "a", "x"}},
    {"TheirsWroteANewFileMineUnread", {}, {"x", "y"}, {"m"}, {"m", "x", "y"}},
    {"MineAddedATwinTheirsKeptOne", {"a"}, {"a"}, {"a", "a"}, {"a", "a"}},
    {"MineDroppedOneOfTwinsTheLaterGoes", {"a", "b", "a"}, {"a", "b", "a"}, {"a", "b"}, {"a", "b"}},
    {"BlankLinesCountAsLines", {"", "a"}, {"", "a", "x"}, {"", "a", ""}, {"", "a", "", "x"}},
    {"MineDeletedTheirsAddedItAgain", {"a"}, {"a", "a"}, {}, {"a"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AllowedListMergeTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
