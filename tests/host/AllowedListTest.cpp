// WhiteList.txt as the extension gets it: read as the control centre reads it, code page 936
// sent as UTF-8, and never blocked by the control centre's lock.
#include "AllowedList.h"
#include "Utf8.h"

#include "support/ChildHoldingFile.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct ListRow {
    std::string name;
    std::string file;
    Lines lines;
};

// Rows show by their name in test output.
void PrintTo(const ListRow& row, std::ostream* out) {
    *out << row.name;
}

std::string Times(int count, const std::string& line) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += line;
    return out;
}

std::vector<ListRow> ListRows() {
    return {
        {"Empty", "", {}},
        {"CrLfLines", "a.example\r\nb.example\r\n", {"a.example", "b.example"}},
        {"LfLines", "a.example\nb.example\n", {"a.example", "b.example"}},
        {"NoFinalLineEnd", "a.example\r\nb.example", {"a.example", "b.example"}},
        {"BlankLinesDropped",
         "\r\na.example\r\n\r\n  \t\r\n\nb.example\r\n\r\n",
         {"a.example", "b.example"}},
        {"OrderKept", "z\r\ny\r\nx\r\n", {"z", "y", "x"}},
        {"InnerSpacesKept", " spaced entry \r\n", {" spaced entry "}},
        {"LoneCrInsideALineKept", "a\rb\r\n", {"a\rb"}},
        // The control centre shows the first 99 lines, blank ones among them, and nothing
        // past them: neither does the extension get anything past them.
        {"OnlyTheLinesTheControlCentreLoads",
         Times(97, "\r\n") + "a.example\r\nb.example\r\nc.example\r\n",
         {"a.example", "b.example"}},
        {"HundredFiftyEntries", Times(150, "x.example\r\n"), Lines(99, "x.example")},
        {"CodePage936ToUtf8",
         "\xD6\xD0\xCE\xC4.example\r\nhttp://\xC0\xFD/*\r\n",
         {Utf8(u8"中文.example"), Utf8(u8"http://例/*")}},
        {"SingleByteAbove7F", "\x80\r\n", {Utf8(u8"€")}},
        {"BytesOutsideTheCodePageReplaced",
         "a\xFF"
         "b\r\n",
         {Utf8(u8"a\uFFFDb")}},
    };
}

class AllowedListEntriesTest : public ::testing::TestWithParam<ListRow> {};

TEST_P(AllowedListEntriesTest, GivesTheEntriesTheControlCentreShowsAsUtf8) {
    ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/WhiteList.txt", GetParam().file));
    EXPECT_EQ(AllowedList::ReadFrom(testenv::InstallDir()), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Files, AllowedListEntriesTest, ::testing::ValuesIn(ListRows()),
                         [](const auto& info) { return info.param.name; });

TEST(AllowedListReadTest, ReadsWhiteListTxtOfTheRegisteredInstallDirectory) {
    EXPECT_TRUE(AllowedList::Read().empty()); // nothing registered yet
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    EXPECT_TRUE(AllowedList::Read().empty()); // no file yet
    ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/WhiteList.txt",
                                   "\xD6\xD0.example\r\nb.example\r\n"));
    EXPECT_EQ(AllowedList::Read(), (Lines{Utf8(u8"中.example"), "b.example"}));
    EXPECT_EQ(AllowedList::ReadFrom(testenv::InstallDir()), AllowedList::Read());
}

// The control centre reads the file under a lock of its own that must never fail because
// of the host: the host takes none, and so also reads while the file is held.
TEST(AllowedListReadTest, TakesNoLockAndReadsAHeldFile) {
    const std::string list = testenv::InstallDir() + "/WhiteList.txt";
    ASSERT_TRUE(testenv::WriteFile(list, "a.example\r\n"));
    ChildHoldingFile holder(list);
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(AllowedList::ReadFrom(testenv::InstallDir()), Lines{"a.example"});
}

} // namespace
