// WhiteList.txt reaching the Allowed page through LoadSettings, and the word to the peer
// (listReloaded) that only a file that could be read earns.
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "mainwnd/CMainDlg.h"
#include "pages/CAllowedPage.h"
#include "res/ResourceIds.h"
#include "support/ChildHoldingFile.h"
#include "support/ListLines.h"
#include "support/RecordingPorts.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using Lines = std::vector<std::string>;

// Puts the list file into one state per row, calls LoadSettings, and checks that the page and the
// peer's flag agree on whether the file was read. The fixture first lets the dialog load a known
// two-line list and then removes the file, so a failed load is seen as the old lines staying and a
// good one as their replacement. The flag is read through a second handle on the shared block,
// under its lock.
Lines Numbered(int count) {
    Lines lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("www.site" + std::to_string(i) + ".example");
    return lines;
}

// The end follows each line, the last one too; texts without a final line end are written out in
// the rows instead.
std::string Joined(const Lines& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

enum class Form { File, Missing, Held, Directory };

struct LoadRow {
    const char* name;
    Form form;
    std::string content;
    // When false, the page must still show kBefore and the row's own lines are not looked at.
    bool loaded;
    Lines lines;
};

// No row loads these lines, so old content cannot be taken for new.
const Lines kBefore = {"kept one", "kept two"};

std::vector<LoadRow> LoadRows() {
    const std::string longLine(100000, 'w');
    // An empty file counts as read and clears the page, while a missing one leaves it alone.
    // Either line end splits, so "a\nb\r\n\nc" gives a, b, an empty line and c. Of 150 lines the
    // first 99 are taken. The NUL row needs the s suffix, as a plain literal would end at the NUL.
    return {
        {"Missing", Form::Missing, "", false, {}},
        {"HeldByAnotherProcess", Form::Held, "a\r\n", false, {}},
        {"Directory", Form::Directory, "", false, {}},
        {"Empty", Form::File, "", true, {}},
        {"LfOnlyAndNoLastEnd", Form::File, "a\nb\r\n\nc", true, {"a", "b", "", "c"}},
        {"Lines150GiveFirst99", Form::File, Joined(Numbered(150), "\r\n"), true, Numbered(99)},
        {"Line100000Bytes", Form::File, "x\r\n" + longLine + "\r\n", true, {"x", longLine}},
        {"NulBytes", Form::File, "a\0b\r\n"s, true, {"a\0b"s}},
        {"InvalidCp936Bytes",
         Form::File,
         "\x81\r\n\xff\xfe\x80\r\n",
         true,
         {"\x81", "\xff\xfe\x80"}},
    };
}

class AllowedListLoad : public ::testing::TestWithParam<LoadRow> {
protected:
    void SetUp() override {
        // The page shows what the start-up load read, with no unsaved edits: a load that
        // reads the file takes it in their place.
        ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
        // Written before the dialog is created, because creation performs the start-up load.
        ASSERT_TRUE(
            testenv::WriteFile(testenv::InstallDir() + "/WhiteList.txt", Joined(kBefore, "\r\n")));
        ASSERT_TRUE(dialog.Create(IDD_MAIN));
        allowed = &dialog.m_tab.Allowed();
        ASSERT_TRUE(peer.Create("Varnel", sizeof(ControlBlock)));
        ASSERT_EQ(Shown(), kBefore);
        // Each row then begins without a file and puts its own form under that name.
        fs::remove(testenv::InstallDir() + "/WhiteList.txt");
    }

    bool Published() {
        // EXPECT is used since ASSERT cannot return from a function that gives a value.
        EXPECT_TRUE(peer.Lock(5000));
        const bool reloaded = static_cast<ControlBlock*>(peer.GetView())->listReloaded != 0;
        peer.Unlock();
        return reloaded;
    }

    Lines Shown() const { return ListLines(allowed->m_list); }

    // Declared ahead of the dialog so that both recorders exist before it and are destroyed after
    // it.
    RecordingSound sound;
    RecordingPorts ports;
    CMainDlg dialog;
    CAllowedPage* allowed = nullptr;
    CSharedBlock peer;
};

TEST_P(AllowedListLoad, FillsThePageAndTellsThePeerOnlyWhenTheFileWasRead) {
    const LoadRow& row = GetParam();
    const std::string path = testenv::InstallDir() + "/WhiteList.txt";
    ASSERT_FALSE(Published()) << "the start-up load clears the flag";
    // Lives to the end of the test, so the file stays held during the load; only the Held row
    // fills it.
    std::optional<ChildHoldingFile> holder;
    switch (row.form) {
    case Form::File:
        ASSERT_TRUE(testenv::WriteFile(path, row.content));
        break;
    case Form::Missing:
        break;
    case Form::Held:
        ASSERT_TRUE(testenv::WriteFile(path, row.content));
        holder.emplace(path);
        // Makes sure the other process has the file before the load, or the row could pass or fail
        // by timing.
        ASSERT_TRUE(holder->Holding());
        break;
    case Form::Directory:
        fs::create_directories(path);
        break;
    }

    dialog.LoadSettings();

    // Both checks hang on the same field: new lines go with a set flag, and kept lines with a flag
    // that stays clear.
    EXPECT_EQ(Shown(), row.loaded ? row.lines : kBefore);
    EXPECT_EQ(Published(), row.loaded);
}

INSTANTIATE_TEST_SUITE_P(Files, AllowedListLoad, ::testing::ValuesIn(LoadRows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
