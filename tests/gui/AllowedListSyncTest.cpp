// WhiteList.txt written by the browser's host while Velmora runs: the Allowed page shows the
// new entry without a restart, and neither the page's unsaved edits nor the browser's entry
// is lost, whichever comes first.
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "mainwnd/CMainDlg.h"
#include "pages/CAllowedPage.h"
#include "res/ResourceIds.h"
#include "settings/AllowedListFile.h"
#include "support/ChildHoldingDirectory.h"
#include "support/ChildHoldingFile.h"
#include "support/EventPump.h"
#include "support/ListLines.h"
#include "support/RecordingPorts.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

class AllowedListSync : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
        ASSERT_TRUE(testenv::WriteFile(File(), "kept.example\r\ngone.example\r\n"));
        ASSERT_TRUE(dialog.Create(IDD_MAIN));
        allowed = &dialog.m_tab.Allowed();
        ASSERT_TRUE(peer.Create("Varnel", sizeof(ControlBlock)));
        ASSERT_EQ(Shown(), (Lines{"kept.example", "gone.example"}));
    }

    static std::string File() { return testenv::InstallDir() + "/WhiteList.txt"; }

    Lines Shown() const { return ListLines(allowed->m_list); }

    // The user deletes one entry and adds another, and does not press OK yet.
    void EditWithoutSaving() {
        allowed->m_list.DeleteString(1);
        allowed->m_list.AddString(CString("mine.example"));
    }

    // What the host does for the panel's "always allow this site".
    static void BrowserAdds(const char* host) {
        ASSERT_EQ(AllowedListFile::Add(File().c_str(), CString(host)),
                  AllowedListFile::AddResult::Added);
    }

    void Ok() { dialog.SendMessage(WM_COMMAND, IDOK, 0); }

    BYTE ListReloaded() {
        EXPECT_TRUE(peer.Lock(5000));
        const BYTE reloaded = static_cast<ControlBlock*>(peer.GetView())->listReloaded;
        peer.Unlock();
        return reloaded;
    }
    void ClearListReloaded() {
        ASSERT_TRUE(peer.Lock(5000));
        static_cast<ControlBlock*>(peer.GetView())->listReloaded = 0;
        peer.Unlock();
    }

    RecordingSound sound;
    RecordingPorts ports;
    CMainDlg dialog;
    CAllowedPage* allowed = nullptr;
    CSharedBlock peer;
};

TEST_F(AllowedListSync, ThePageTakesTheBrowsersEntryAndTellsThePeers) {
    ClearListReloaded();
    BrowserAdds("theirs.example");
    ASSERT_TRUE(PumpUntil([&] { return Shown().size() == 3; }, 5s)) << Shown().size();
    EXPECT_EQ(Shown(), (Lines{"kept.example", "gone.example", "theirs.example"}));
    EXPECT_EQ(ListReloaded(), 1); // the host sends the list again
}

TEST_F(AllowedListSync, TheBrowsersEntryJoinsUnsavedEditsAndOkKeepsBoth) {
    EditWithoutSaving();
    BrowserAdds("theirs.example");
    const Lines both = {"kept.example", "mine.example", "theirs.example"};
    ASSERT_TRUE(PumpUntil([&] { return Shown() == both; }, 5s)) << Shown().size();
    EXPECT_EQ(testenv::ReadFile(File()), "kept.example\r\ngone.example\r\ntheirs.example\r\n")
        << "the edits are not saved before OK";
    Ok();
    EXPECT_EQ(testenv::ReadFile(File()), "kept.example\r\nmine.example\r\ntheirs.example\r\n");
    EXPECT_EQ(Shown(), both);
}

// The browser adds after the page took the file and before the page looks again: OK's save
// merges under the writers' lock instead of writing the page over the new entry.
TEST_F(AllowedListSync, OkRightAfterTheBrowsersAddKeepsItsEntry) {
    EditWithoutSaving();
    BrowserAdds("theirs.example");
    Ok(); // no event served in between: the page has not seen the entry
    EXPECT_EQ(testenv::ReadFile(File()), "kept.example\r\nmine.example\r\ntheirs.example\r\n");
    EXPECT_EQ(Shown(), (Lines{"kept.example", "mine.example", "theirs.example"}));
}

TEST_F(AllowedListSync, TheBrowsersAddAfterOkKeepsTheSavedEdit) {
    EditWithoutSaving();
    Ok();
    BrowserAdds("theirs.example");
    const Lines both = {"kept.example", "mine.example", "theirs.example"};
    EXPECT_TRUE(PumpUntil([&] { return Shown() == both; }, 5s)) << Shown().size();
    EXPECT_EQ(testenv::ReadFile(File()), "kept.example\r\nmine.example\r\ntheirs.example\r\n");
}

// The other writer keeps the lock past the wait: OK writes nothing and the edits stay on the
// page, unsaved, for the next OK.
TEST_F(AllowedListSync, ASaveThatCannotHaveTheLockKeepsTheEditsForTheNextOk) {
    EditWithoutSaving();
    {
        ChildHoldingDirectory other(testenv::InstallDir());
        ASSERT_TRUE(other.Holding());
        Ok();
        EXPECT_EQ(testenv::ReadFile(File()), "kept.example\r\ngone.example\r\n");
        EXPECT_EQ(Shown(), (Lines{"kept.example", "mine.example"}));
    }
    Ok();
    EXPECT_EQ(testenv::ReadFile(File()), "kept.example\r\nmine.example\r\n");
}

// Another program holds the file when the page looks: the page keeps what it shows and looks
// again until the file can be read, without waiting for a change or an OK.
TEST_F(AllowedListSync, AFileHeldAtALookIsTakenOnceItIsFree) {
    {
        ChildHoldingFile holder(File());
        ASSERT_TRUE(holder.Holding());
        ASSERT_TRUE(testenv::WriteFile(File(), "kept.example\r\nedited.example\r\n"));
        PumpEvents(1500ms); // a look or two while it is held
        EXPECT_EQ(Shown(), (Lines{"kept.example", "gone.example"}));
    }
    EXPECT_TRUE(PumpUntil(
        [&] {
            return Shown() == Lines{"kept.example", "edited.example"};
        },
        5s))
        << Shown().size();
}

} // namespace
