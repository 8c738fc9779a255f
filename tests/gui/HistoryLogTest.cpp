// Log.txt as reports arrive through the shared record: the date header rule across "清空",
// "清空历史纪录" and midnight with a standing clock, and a log that cannot be written, which
// must cost that one line and nothing else.
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "mainwnd/CMainDlg.h"
#include "pages/CStatsPage.h"
#include "platform/Clock.h"
#include "platform/qt/CMenu.h"
#include "res/ResourceIds.h"
#include "support/ChildHoldingFile.h"
#include "support/CurrentDirectory.h"
#include "support/RecordingPorts.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"
#include "support/UiHookGuards.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// 2003-02-25 23:59:50 UTC, a Tuesday.
constexpr std::time_t kBeforeMidnight = 1046217590;

std::string Log(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The control centre with a peer beside it that writes reports into the shared record.
class ReportLog : public ::testing::Test {
protected:
    void SetUp() override {
        testenv::SetEnv("TZ", "UTC");
        ::tzset();
        ASSERT_TRUE(dialog.Create(IDD_MAIN));
        dialog.m_soundPC = 0;
        dialog.m_flashIcon = 0;
        dialog.m_soundWav = 0;
        dialog.m_saveLog = 1;
        dialog.m_installDir = testenv::InstallDir().c_str();
        stats = &dialog.m_tab.Statistics();
        ASSERT_TRUE(peer.Create("Varnel", sizeof(ControlBlock)));
        logPath = testenv::InstallDir() + "/Log.txt";
    }
    void TearDown() override { ::tzset(); }

    // The peer delivers `text`; one poll tick handles it.
    void Report(const char* text) {
        ASSERT_TRUE(peer.Lock(5000));
        auto* record = static_cast<ControlBlock*>(peer.GetView());
        std::strncpy(record->reportText, text, sizeof record->reportText - 1);
        peer.Unlock();
        dialog.SendMessage(WM_TIMER, CMainDlg::kPollTimer);
    }

    // The report was handled through to its end: listed, the record cleared, the lock free.
    void ExpectHandled(const std::string& line) {
        ASSERT_GT(stats->m_list.GetCount(), 0);
        CString last;
        stats->m_list.GetText(stats->m_list.GetCount() - 1, last);
        EXPECT_EQ(last.str(), line);
        ASSERT_TRUE(peer.Lock(0)) << "the mutex was left held";
        EXPECT_EQ(static_cast<ControlBlock*>(peer.GetView())->reportText[0], '\0');
        peer.Unlock();
    }

    void Press(CWnd& page, int id) {
        auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id)->Widget());
        ASSERT_NE(button, nullptr);
        button->click();
    }

    void ClearHistory() {
        ScopedPopupHook hook([](CMenu&, int, int) { return ID_CLEAR_HISTORY; });
        Press(*stats, IDC_HISTORY);
        QCoreApplication::processEvents();
    }

    RecordingSound sound;
    RecordingPorts ports;
    CMainDlg dialog;
    CStatsPage* stats = nullptr;
    CSharedBlock peer;
    std::string logPath;
};

TEST_F(ReportLog, HeaderRuleAcrossClearingAndMidnight) {
    std::time_t now = kBeforeMidnight;
    ScopedClock clock([&] { return now; });
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));

    Report("http://a.example/");
    EXPECT_EQ(testenv::ReadFile(logPath),
              Log({"Tuesday, February 25, 2003", "[23:59:50] killed : http://a.example/"}));

    // Past midnight with lines on the page: still under the old day's header.
    now += 15;
    Report("http://b.example/");
    EXPECT_EQ(testenv::ReadFile(logPath),
              Log({"Tuesday, February 25, 2003", "[23:59:50] killed : http://a.example/",
                   "[00:00:05] killed : http://b.example/"}));

    // "清空" empties the page, so the next report opens a new date.
    Press(*stats, IDC_CLEAR);
    Report("http://c.example/");
    EXPECT_EQ(testenv::ReadFile(logPath),
              Log({"Tuesday, February 25, 2003", "[23:59:50] killed : http://a.example/",
                   "[00:00:05] killed : http://b.example/", "Wednesday, February 26, 2003",
                   "[00:00:05] killed : http://c.example/"}));

    // "清空历史纪录" empties the file only: with lines on the page, no header.
    ClearHistory();
    ASSERT_EQ(fs::file_size(logPath), 0u);
    Report("http://d.example/");
    EXPECT_EQ(testenv::ReadFile(logPath), Log({"[00:00:05] killed : http://d.example/"}));
    EXPECT_EQ(stats->m_list.GetCount(), 2);

    // Both emptied, days later: a header with a zero-padded day.
    now = kBeforeMidnight + 4 * 86400;
    Press(*stats, IDC_CLEAR);
    ClearHistory();
    Report("http://e.example/");
    EXPECT_EQ(testenv::ReadFile(logPath),
              Log({"Saturday, March 01, 2003", "[23:59:50] killed : http://e.example/"}));
}

TEST_F(ReportLog, DeletingTheLastLineAlsoEarnsANewHeader) {
    ScopedClock clock([] { return kBeforeMidnight; });
    Report("one");
    stats->m_list.SetCurSel(0);
    Press(*stats, IDC_DELETE);
    Report("two");
    EXPECT_EQ(testenv::ReadFile(logPath),
              Log({"Tuesday, February 25, 2003", "[23:59:50] killed : one",
                   "Tuesday, February 25, 2003", "[23:59:50] killed : two"}));
}

TEST_F(ReportLog, ExistingHistoryIsAppendedToNeverRewritten) {
    ScopedClock clock([] { return kBeforeMidnight; });
    const std::string earlier = Log({"Monday, February 24, 2003", "[10:00:00] killed : old"});
    ASSERT_TRUE(testenv::WriteFile(logPath, earlier));
    Report("new");
    EXPECT_EQ(testenv::ReadFile(logPath),
              earlier + Log({"Tuesday, February 25, 2003", "[23:59:50] killed : new"}));
}

// Another user who could write in the folder, or a link made by mistake: the lines come
// from web pages and must not reach a file the link points to, existing or not.
struct LinkedLogRow {
    const char* name;
    bool targetExists;
};

void PrintTo(const LinkedLogRow& row, std::ostream* out) {
    *out << row.name;
}

class LinkedLog : public ReportLog, public ::testing::WithParamInterface<LinkedLogRow> {};

TEST_P(LinkedLog, IsNotFollowedAndTheReportIsHandledAllTheSame) {
    ScopedClock clock([] { return kBeforeMidnight; });
    const std::string real = testenv::Root() + "/kept-elsewhere.txt";
    const std::string earlier = Log({"Monday, February 24, 2003", "[10:00:00] killed : old"});
    if (GetParam().targetExists) {
        ASSERT_TRUE(testenv::WriteFile(real, earlier));
    }
    fs::create_symlink(real, logPath);
    Report("new");
    ExpectHandled("[23:59:50] killed : new");
    if (GetParam().targetExists) {
        EXPECT_EQ(testenv::ReadFile(real), earlier);
    } else {
        EXPECT_FALSE(fs::exists(real)) << "made through the link";
    }
    EXPECT_TRUE(fs::is_symlink(logPath));
}

INSTANTIATE_TEST_SUITE_P(Targets, LinkedLog,
                         ::testing::Values(LinkedLogRow{"ToAFileElsewhere", true},
                                           LinkedLogRow{"ToNoFileYet", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportLog, LogSwitchedOffTouchesNoFile) {
    ScopedClock clock([] { return kBeforeMidnight; });
    dialog.m_saveLog = 0;
    Report("http://a.example/");
    ExpectHandled("[23:59:50] killed : http://a.example/");
    EXPECT_FALSE(fs::exists(logPath));
}

// A log that cannot be written: the line is lost, the report is handled all the same.
class UnwritableLog : public ReportLog {
protected:
    void ExpectOnlyTheLogLineLost(const char* text, const std::string& logBefore) {
        ScopedClock clock([] { return kBeforeMidnight; });
        Report(text);
        ExpectHandled(std::string("[23:59:50] killed : ") + text);
        if (fs::is_regular_file(logPath)) {
            EXPECT_EQ(testenv::ReadFile(logPath), logBefore);
        }
    }
};

TEST_F(UnwritableLog, HeldByAnotherProcess) {
    const std::string before = Log({"Monday, February 24, 2003"});
    ASSERT_TRUE(testenv::WriteFile(logPath, before));
    ChildHoldingFile holder(logPath);
    ASSERT_TRUE(holder.Holding());
    ExpectOnlyTheLogLineLost("held", before);
}

TEST_F(UnwritableLog, LogTxtIsADirectory) {
    fs::create_directories(logPath);
    ExpectOnlyTheLogLineLost("directory", "");
    EXPECT_TRUE(fs::is_directory(logPath));
    EXPECT_TRUE(fs::is_empty(logPath));
}

TEST_F(UnwritableLog, InstallDirectoryUnderARegularFile) {
    // Permission bits do not stop root; a path through a plain file stops everyone.
    const std::string plain = testenv::Root() + "/plain";
    ASSERT_TRUE(testenv::WriteFile(plain, "not a folder"));
    dialog.m_installDir = (plain + "/install").c_str();
    ExpectOnlyTheLogLineLost("nowhere", "");
    EXPECT_EQ(testenv::ReadFile(plain), "not a folder");
}

TEST_F(UnwritableLog, ReadOnlyInstallDirectory) {
    fs::permissions(testenv::InstallDir(), fs::perms::owner_read | fs::perms::owner_exec);
    unprivileged::Run([&] { ExpectOnlyTheLogLineLost("read-only", ""); });
    fs::permissions(testenv::InstallDir(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(logPath));
}

TEST_F(UnwritableLog, FullDisk) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Every write to it fails as a full disk does.
    fs::create_symlink("/dev/full", logPath);
    ExpectOnlyTheLogLineLost("full", "");
}

TEST_F(UnwritableLog, LogTxtIsAFifo) {
    ASSERT_EQ(::mkfifo(logPath.c_str(), 0600), 0);
    // A reader keeps the FIFO's buffer alive, so that a line written into it would show; a
    // FIFO that nobody drains would block the writer for ever once full.
    const int reader = ::open(logPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ExpectOnlyTheLogLineLost("fifo", "");
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the line was written into the FIFO";
    ::close(reader);
    EXPECT_EQ(fs::symlink_status(logPath).type(), fs::file_type::fifo);
}

TEST_F(UnwritableLog, DiskFullHalfWayLeavesNoFragment) {
    ScopedClock clock([] { return kBeforeMidnight; });
    const std::string before = Log({"Monday, February 24, 2003", "[10:00:00] killed : old"});
    ASSERT_TRUE(testenv::WriteFile(logPath, before));
    // The file may grow by 10 bytes only, so the write stops part way as on a full disk. A
    // file size limit binds root too; the child takes it, not this process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlim_t size = static_cast<rlim_t>(before.size() + 10);
        struct rlimit limit = {size, size};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        dialog.AppendLog("[23:59:50] killed : http://cut.example/");
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(testenv::ReadFile(logPath), before);

    // Space again: the next line is whole and on a line of its own.
    dialog.AppendLog("[23:59:50] killed : next");
    EXPECT_EQ(testenv::ReadFile(logPath),
              before + Log({"Tuesday, February 25, 2003", "[23:59:50] killed : next"}));
}

TEST_F(UnwritableLog, NoInstallDirectoryKnown) {
    const std::string work = testenv::Root() + "/cwd";
    fs::create_directories(work);
    CurrentDirectory cd(work);
    const bool rootLogExisted = fs::exists("/Log.txt");
    dialog.m_installDir = "";
    ExpectOnlyTheLogLineLost("unknown", "");
    EXPECT_TRUE(fs::is_empty(work));
    if (!rootLogExisted) {
        EXPECT_FALSE(fs::exists("/Log.txt"));
    }
}

TEST_F(UnwritableLog, NextReportIsLoggedOnceTheHolderLetsGo) {
    std::time_t now = kBeforeMidnight;
    ScopedClock clock([&] { return now; });
    const std::string yesterday = Log({"Monday, February 24, 2003", "[10:00:00] killed : old"});
    ASSERT_TRUE(testenv::WriteFile(logPath, yesterday));
    {
        ChildHoldingFile holder(logPath);
        ASSERT_TRUE(holder.Holding());
        Report("lost");
    }
    // The first line of the run was lost with its header, and the day has changed since:
    // the header comes with the first line that is written, so that line does not land
    // under an older date. The page holds a line by then; that does not matter.
    now += 15;
    Report("kept");
    Report("next");
    EXPECT_EQ(testenv::ReadFile(logPath),
              yesterday + Log({"Wednesday, February 26, 2003", "[00:00:05] killed : kept",
                               "[00:00:05] killed : next"}));
}

} // namespace
