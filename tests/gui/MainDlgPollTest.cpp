// The poll of timer 1: a report in the shared record becomes a line in the Statistics list
// and in Log.txt, stamped with the time of handling, and its text is cleared in the record
// and in the private copy, with the mutex held throughout and the settings bytes untouched.
#include "pages/CStatsPage.h"
#include "platform/Clock.h"
#include "platform/Kernel.h"
#include "settings/ReportLine.h"
#include "support/MainDialogHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::time_t kTuesdayMorning = 1773133507; // 2026-03-10 09:05:07 UTC
const std::string kDateHeader = "Tuesday, March 10, 2026\r\n";

// Bytes 200-215 as the other side might leave them: the poll must pass them on unchanged.
ControlBlock SettingsPattern() {
    ControlBlock block;
    std::memset(&block, 0, sizeof block);
    block.disabled = 1;
    block.startWithIE = 7;
    block.hotkeyIndex = -5;
    block.listReloaded = 9;
    block.padding[0] = 0xAB;
    block.padding[1] = 0xCD;
    block.padding[2] = 0xEF;
    return block;
}

std::string SettingsBytes(const ControlBlock& block) {
    return std::string(reinterpret_cast<const char*>(&block) + 200, 16);
}

class MainDlgPollTest : public MainDialogHarness {
protected:
    void SetUp() override {
        MainDialogHarness::SetUp();
        ASSERT_TRUE(CreateDialog());
        ASSERT_TRUE(peer.Open());
        m_stats = &dlg.m_tab.Statistics();
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < m_stats->m_list.GetCount(); ++i) {
            CString line;
            m_stats->m_list.GetText(i, line);
            lines.push_back(line.str());
        }
        return lines;
    }

    std::time_t m_now = kTuesdayMorning;
    ScopedClock m_clock{[this] { return m_now; }};
    CStatsPage* m_stats = nullptr;
};

TEST_F(MainDlgPollTest, EmptyTextOnlyRefreshesThePrivateCopy) {
    ControlBlock block = SettingsPattern();
    peer.WriteAll(block);
    const std::string before = peer.Bytes();
    Poll();
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(testenv::Exists(LogFile()));
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_EQ(peer.Bytes(), before) << "nothing written to the record";
    EXPECT_EQ(std::memcmp(&dlg.m_block, &block, sizeof block), 0)
        << "the private copy follows the section on every tick";
}

TEST_F(MainDlgPollTest, ReportIsListedLoggedAndClearedOnce) {
    peer.WriteAll(SettingsPattern());
    peer.PlaceReport("abc");
    Poll();

    EXPECT_EQ(Lines(), std::vector<std::string>{"[09:05:07] killed : abc"});
    EXPECT_EQ(testenv::ReadFile(LogFile()), kDateHeader + "[09:05:07] killed : abc\r\n");
    const std::string after = peer.Bytes();
    EXPECT_EQ(after.substr(0, 200), std::string(200, '\0')) << "all 200 bytes cleared";
    EXPECT_EQ(after.substr(200), SettingsBytes(SettingsPattern())) << "bytes 200-215 untouched";
    EXPECT_EQ(std::string(dlg.m_block.reportText, 200), std::string(200, '\0'));

    // Handled once: the next tick finds nothing.
    Poll();
    EXPECT_EQ(Lines().size(), 1u);

    // The next report is stamped with its own time and gets no second date header.
    m_now += 3600 * 15 - 7; // 00:05:00 next day
    peer.PlaceReport("def");
    Poll();
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"[09:05:07] killed : abc", "[00:05:00] killed : def"}));
    EXPECT_EQ(testenv::ReadFile(LogFile()),
              kDateHeader + "[09:05:07] killed : abc\r\n[00:05:00] killed : def\r\n");
}

// Texts of every shape the field can hold.
struct TextRow {
    const char* name;
    std::string field; // as placed: up to 200 bytes, zero-padded
    std::string used;  // what the line carries after the prefix
};

// Rows show by their name in test output.
void PrintTo(const TextRow& row, std::ostream* out) {
    *out << row.name;
}

const TextRow kTexts[] = {
    {"OneByte", "a", "a"},
    {"Longest", std::string(199, 'x'), std::string(199, 'x')},
    {"FieldWithoutZeroByte", std::string(200, 'y'), std::string(200, 'y')},
    {"NotCodePage936", "\x81\x20\xFF\x80z\xB6", "\x81\x20\xFF\x80z\xB6"},
    {"Chinese", "广告.example/弹出", "广告.example/弹出"},
    {"EmbeddedZeroEndsIt", std::string("head\0tail", 9), "head"},
};

class MainDlgPollTextTest : public MainDlgPollTest,
                            public ::testing::WithParamInterface<TextRow> {};

TEST_P(MainDlgPollTextTest, LineCarriesTheTextUpToItsZeroByteAndNeverPastTheField) {
    const TextRow& row = GetParam();
    // The settings bytes right after the field are not zero: reading past it would show.
    peer.WriteAll(SettingsPattern());
    peer.PlaceReport(row.field);
    Poll();

    const std::string line = "[09:05:07] killed : " + row.used;
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], line);
    EXPECT_EQ(Lines()[0].size(), ReportPrefixLength + row.used.size());
    EXPECT_EQ(testenv::ReadFile(LogFile()), kDateHeader + line + "\r\n");
    const std::string after = peer.Bytes();
    EXPECT_EQ(after.substr(0, 200), std::string(200, '\0'));
    EXPECT_EQ(after.substr(200), SettingsBytes(SettingsPattern()));
}

INSTANTIATE_TEST_SUITE_P(Texts, MainDlgPollTextTest, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainDlgPollTest, LineLengthsAtTheEdges) {
    peer.PlaceReport(std::string(199, 'q'));
    Poll();
    peer.PlaceReport(std::string(200, 'r'));
    Poll();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 219u);
    EXPECT_EQ(lines[1].size(), 220u);
}

TEST_F(MainDlgPollTest, ReportWhileBlockingIsOffIsHandledAlike) {
    Command(ID_TOGGLE_BLOCKING);
    ASSERT_EQ(peer.Read().disabled, 1);
    peer.PlaceReport("while-off.example");
    Poll();
    EXPECT_EQ(Lines(), std::vector<std::string>{"[09:05:07] killed : while-off.example"});
    EXPECT_EQ(peer.ReportText(), "");
    EXPECT_EQ(peer.Read().disabled, 1) << "the poll does not touch the settings";
}

TEST_F(MainDlgPollTest, HandledReportNeverComesBackThroughAPublication) {
    peer.PlaceReport("once.example");
    Poll();
    Command(ID_TOGGLE_BLOCKING);
    dlg.PublishControlBlock();
    EXPECT_EQ(peer.Bytes().substr(0, 200), std::string(200, '\0'));
    Poll();
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(MainDlgPollTest, ReportWhileHiddenReachesTheHiddenPage) {
    dlg.SendMessage(WM_TIMER, CMainDlg::kHideTimer, 0);
    ASSERT_FALSE(dlg.IsWindowVisible());
    peer.PlaceReport("hidden.example");
    Poll();
    EXPECT_EQ(Lines().size(), 1u);
    dlg.SendMessage(WM_COMMAND, ID_SHOW_STATISTICS, 0);
    EXPECT_TRUE(m_stats->IsWindowVisible());
}

// Another process cuts the record file to nothing under the running dialog: every step that
// touches the record is skipped, the dialog goes on, and once the file has its size again
// the next report is handled as usual.
TEST_F(MainDlgPollTest, RecordFileCutShortSkipsTheStepsAndTheDialogGoesOn) {
    const std::string record = testenv::RuntimeDir() + "/Varnel";
    peer.PlaceReport("before-the-cut.example");
    ASSERT_EQ(::truncate(record.c_str(), 0), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In a child: a bus error ends the child, and the test says so, not the test run.
        ::alarm(30);
        Poll();
        dlg.SendMessage(WM_COMMAND, ID_TOGGLE_BLOCKING, 0);
        dlg.PublishControlBlock();
        ::_exit(Lines().empty() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a line came from nowhere";

    // The same, here: the dialog lives on, its view still in place.
    Poll();
    EXPECT_TRUE(Lines().empty());
    ASSERT_EQ(::truncate(record.c_str(), sizeof(ControlBlock)), 0);
    peer.PlaceReport("after.example");
    Poll();
    EXPECT_EQ(Lines(), std::vector<std::string>{"[09:05:07] killed : after.example"});
    EXPECT_EQ(peer.ReportText(), "");
}

// The record file is cut to nothing and comes back empty: the settings part goes back in at
// the first access that succeeds, with what was meant to be published meanwhile, and the
// private copy keeps the settings instead of taking the zeros over.
TEST_F(MainDlgPollTest, SettingsArePublishedAgainOnceTheRecordIsBack) {
    const std::string record = testenv::RuntimeDir() + "/Varnel";
    dlg.m_block.startWithIE = 0;
    dlg.m_block.hotkeyIndex = 2;
    dlg.PublishControlBlock();
    ASSERT_EQ(peer.Bytes().substr(200), SettingsBytes(dlg.m_block));

    ASSERT_EQ(::truncate(record.c_str(), 0), 0);
    Poll();
    Command(ID_TOGGLE_BLOCKING); // published into nothing
    ASSERT_EQ(::truncate(record.c_str(), sizeof(ControlBlock)), 0);
    ASSERT_EQ(peer.Bytes(), std::string(sizeof(ControlBlock), '\0'));

    Poll();
    const ControlBlock back = peer.Read();
    EXPECT_EQ(back.disabled, 1);
    EXPECT_EQ(back.startWithIE, 0);
    EXPECT_EQ(back.hotkeyIndex, 2);
    EXPECT_EQ(SettingsBytes(dlg.m_block), peer.Bytes().substr(200));
    peer.PlaceReport("after.example");
    Poll();
    EXPECT_EQ(Lines(), std::vector<std::string>{"[09:05:07] killed : after.example"});
    EXPECT_EQ(peer.Read().hotkeyIndex, 2);
}

// The same with nothing published while the record is gone: the poll that met the cut is the
// only access that failed, and it alone must bring the settings back.
TEST_F(MainDlgPollTest, APollThatMetTheCutBringsTheSettingsBack) {
    const std::string record = testenv::RuntimeDir() + "/Varnel";
    dlg.m_block.startWithIE = 0;
    dlg.m_block.hotkeyIndex = 2;
    dlg.PublishControlBlock();

    ASSERT_EQ(::truncate(record.c_str(), 0), 0);
    Poll();
    ASSERT_EQ(::truncate(record.c_str(), sizeof(ControlBlock)), 0);
    Poll();

    EXPECT_EQ(dlg.m_block.hotkeyIndex, 2) << "the zeros were taken as the settings";
    EXPECT_EQ(peer.Read().hotkeyIndex, 2);
    EXPECT_EQ(peer.Read().startWithIE, 0);
}

// Another process writes a report in two steps while it holds the mutex: the poll waits for
// the lock and so sees only the whole text, never the half-written one.
TEST_F(MainDlgPollTest, PollWaitsForAPeerThatHoldsTheMutex) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        // Bounded, so that a fault fails the test rather than hanging it.
        if (!peer.Block().Acquire(5000))
            ::_exit(3);
        auto* view = static_cast<char*>(peer.Block().GetView());
        std::memcpy(view, "half-wri", 8);
        if (::write(ready[1], "x", 1) != 1)
            ::_exit(4);
        Sleep(600);
        std::memcpy(view, "half-written.example", 20);
        peer.Block().Unlock();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool holding = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ASSERT_TRUE(holding) << "the peer did not get the mutex";

    Poll(); // waits until the peer lets go
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Lines(), std::vector<std::string>{"[09:05:07] killed : half-written.example"});
    EXPECT_EQ(peer.ReportText(), "");
}

// A peer process that died holding the mutex leaves it abandoned: the next poll owns it,
// handles the report and releases it in a good state.
TEST_F(MainDlgPollTest, PeerThatDiedHoldingTheMutexIsTakenOver) {
    peer.PlaceReport("before-the-crash.example");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Locked normally, then gone without unlocking.
        ::_exit(peer.Block().Lock(5000) ? 0 : 3);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Poll();
    EXPECT_EQ(Lines(), std::vector<std::string>{"[09:05:07] killed : before-the-crash.example"});
    EXPECT_EQ(peer.ReportText(), "");

    // The mutex is consistent and free again: another process gets it normally, at once.
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        const bool normal = peer.Block().Lock(5000);
        peer.Block().Unlock();
        ::_exit(normal ? 0 : 4);
    }
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    peer.PlaceReport("after.example");
    Poll();
    EXPECT_EQ(Lines().size(), 2u);
}

} // namespace
