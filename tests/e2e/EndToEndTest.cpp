// The real velmora binary, driven by the real varnel peer: every case starts the program in
// its own runtime, config, data and install directories, passed to the children through
// their environment, and kills and reaps whatever it started, also when it fails.
#include "platform/WindowTitleLock.h"
#include "support/ChildEnvironment.h"
#include "support/ChildProcess.h"
#include "support/MainDialogHarness.h"
#include "support/RecordPeer.h"
#include "support/SettingsDialogFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A report is handled within a few poll periods; start-up and exit take a moment.
constexpr auto kProtocolBound = 5000ms;
constexpr auto kExitBound = 10000ms;
// The report that tells that a start-up is over; it shows in Log.txt as any other.
constexpr char kProbe[] = "startup-probe.invalid";

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterInstallDir(testenv::InstallDir()));
        ASSERT_TRUE(
            testenv::WriteFile(OptionFile(), QuietOptions(/*hotkey*/ 2, /*startWithIE*/ 0)));
    }

    static std::string OptionFile() { return testenv::InstallDir() + "/option.ini"; }
    static std::string LogFile() { return testenv::InstallDir() + "/Log.txt"; }

    // Starts the program. Unless told otherwise, the record is first marked (a hot key the
    // settings never give), so that the start-up's publications can be told from what an
    // earlier run left.
    std::unique_ptr<ChildProcess> StartVelmora(bool mark = true) {
        if (mark && peer.Open())
            peer.Write(offsetof(ControlBlock, hotkeyIndex), std::string("\xFF\xFF\xFF\xFF", 4));
        return std::make_unique<ChildProcess>(VELMORA_BINARY, std::vector<std::string>{},
                                              ChildEnvironment());
    }
    std::unique_ptr<ChildProcess> Varnel(std::vector<std::string> args) {
        return std::make_unique<ChildProcess>(VARNEL_BINARY, std::move(args), ChildEnvironment());
    }

    // Runs varnel to its end; its wait status (-1 when it had to be killed).
    int RunVarnel(std::vector<std::string> args, std::string* out = nullptr) {
        auto child = Varnel(std::move(args));
        if (!child->Started())
            return -1;
        if (out)
            *out = child->ReadLine(kExitBound).value_or("");
        const auto status = child->WaitExit(kExitBound * 2);
        if (!status)
            ADD_FAILURE() << "varnel did not end: " << child->StandardError();
        else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            ADD_FAILURE() << "varnel failed: " << child->StandardError();
        return status.value_or(-1);
    }

    // The program has finished its start-up: its window exists, the record carries the hot
    // key loaded from option.ini, and a probe report has been handled, which only the poll
    // does, once the initialisation is over and the loop runs.
    bool WaitUntilRunning(ChildProcess& velmora) {
        const bool loaded = WaitFor(
            [&] {
                return velmora.Running() && WindowTitleLock::IsTaken("Velmora") &&
                       (peer.IsOpen() || peer.Open()) && peer.Read().hotkeyIndex == 2;
            },
            kExitBound);
        if (!loaded)
            return false;
        peer.PlaceReport(kProbe);
        return WaitUntilHandled();
    }

    // The record's text is empty again: the last report was handled.
    bool WaitUntilHandled() {
        return WaitFor([&] { return peer.ReportText().empty(); }, kProtocolBound);
    }

    // Ends the program by a signal as the session's end would; its wait status.
    std::optional<int> Stop(ChildProcess& velmora, int signo = SIGTERM) {
        velmora.Signal(signo);
        return velmora.WaitExit(kExitBound);
    }

    std::vector<std::string> LogLines() { return SplitLines(testenv::ReadFile(LogFile())); }

    // The mutex's lock word, read from its file without taking it: 0 when free, the
    // kernel's owner-died bit once its owner ended holding it.
    static constexpr std::uint32_t kOwnerDied = 0x40000000u;
    static std::uint32_t MutexWord() {
        const std::string bytes = testenv::ReadFile(testenv::RuntimeDir() + "/VarnelMutex");
        std::uint32_t word = 0xFFFFFFFFu;
        if (bytes.size() >= sizeof word)
            std::memcpy(&word, bytes.data(), sizeof word);
        return word;
    }
    // Writes into the record's file without the mutex.
    static bool WriteRecordFile(off_t offset, const std::string& bytes) {
        const int fd = ::open((testenv::RuntimeDir() + "/Varnel").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok =
            ::pwrite(fd, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size());
        ::close(fd);
        return ok;
    }
    // The texts of the report lines in Log.txt, in order, without the start-up probes.
    std::vector<std::string> LoggedReports() {
        std::vector<std::string> texts;
        for (const std::string& line : LogLines())
            if (line.size() >= 20 && line[0] == '[' && line.substr(20) != kProbe)
                texts.push_back(line.substr(20));
        return texts;
    }

    RecordPeer peer;
};

bool ExitedCleanly(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST_F(EndToEndTest, StartupRecordCarriesTheLoadedSettings) {
    ASSERT_TRUE(
        testenv::WriteFile(testenv::InstallDir() + "/WhiteList.txt", "www.allowed.example\r\n"));
    auto velmora = StartVelmora();
    ASSERT_TRUE(velmora->Started());
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();

    const std::string bytes = peer.Bytes();
    EXPECT_EQ(bytes.substr(0, 200), std::string(200, '\0'));
    const ControlBlock block = peer.Read();
    EXPECT_EQ(block.disabled, 0);
    EXPECT_EQ(block.startWithIE, 0);
    EXPECT_EQ(block.hotkeyIndex, 2);
    EXPECT_EQ(block.listReloaded, 0);

    // varnel reads the same record from another process.
    std::string json;
    ASSERT_EQ(RunVarnel({"show", "--json"}, &json), 0);
    EXPECT_NE(json.find("\"disabled\":0"), std::string::npos) << json;
    EXPECT_NE(json.find("\"hotkeyIndex\":2"), std::string::npos) << json;

    EXPECT_TRUE(ExitedCleanly(Stop(*velmora)));
}

TEST_F(EndToEndTest, TwentyReportsInARowAreEachHandledOnceInOrder) {
    auto velmora = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();
    // Each report waits for the empty field, so none overwrites an unhandled one.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(RunVarnel({"report", "http://ads.example/pop/" + std::to_string(i)}), 0) << i;
    ASSERT_TRUE(WaitUntilHandled());
    ASSERT_TRUE(WaitFor([&] { return LoggedReports().size() == 20; }, kProtocolBound))
        << testenv::ReadFile(LogFile());

    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 22u) << "one date header, the probe and twenty lines";
    EXPECT_EQ(lines[0].find('['), std::string::npos) << "the date header comes first";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_GE(lines[i].size(), 20u);
        EXPECT_EQ(lines[i].substr(0, 1), "[");
        EXPECT_EQ(lines[i].substr(9, 11), "] killed : ");
    }
    const auto reports = LoggedReports();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(reports[static_cast<std::size_t>(i)],
                  "http://ads.example/pop/" + std::to_string(i));
    EXPECT_TRUE(velmora->Running());
    EXPECT_TRUE(ExitedCleanly(Stop(*velmora)));
}

TEST_F(EndToEndTest, SecondCopyEndsAtOnceAndLeavesTheRecordAlone) {
    auto first = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*first)) << first->StandardError();
    // A state the second copy would overwrite if it got as far as publishing.
    ControlBlock block = peer.Read();
    block.disabled = 1;
    peer.WriteAll(block);
    const std::string before = peer.Bytes();

    auto second = StartVelmora(/*mark*/ false);
    ASSERT_TRUE(second->Started());
    const auto status = second->WaitExit(kExitBound);
    EXPECT_TRUE(ExitedCleanly(status));
    EXPECT_EQ(peer.Bytes(), before);
    EXPECT_TRUE(first->Running());

    // The first copy still serves reports.
    ASSERT_EQ(RunVarnel({"report", "still-first.example"}), 0);
    EXPECT_TRUE(WaitUntilHandled());
    EXPECT_TRUE(ExitedCleanly(Stop(*first)));
}

class EndToEndSignalTest : public EndToEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndToEndSignalTest, SignalPublishesBlockingOffAndTheNextStartOn) {
    auto velmora = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();
    EXPECT_TRUE(ExitedCleanly(Stop(*velmora, GetParam())));
    EXPECT_EQ(peer.Read().disabled, 1);
    EXPECT_FALSE(WindowTitleLock::IsTaken("Velmora")) << "the window is gone with the process";

    auto next = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*next)) << next->StandardError();
    EXPECT_EQ(peer.Read().disabled, 0);
    EXPECT_TRUE(ExitedCleanly(Stop(*next)));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndToEndSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             switch (info.param) {
                             case SIGTERM:
                                 return std::string("SIGTERM");
                             case SIGINT:
                                 return std::string("SIGINT");
                             default:
                                 return std::string("SIGHUP");
                             }
                         });

// The peer dies holding the mutex and nothing else locks it before the program's poll does:
// the program itself must take the abandoned mutex over.
TEST_F(EndToEndTest, PeerKilledWhileHoldingTheMutex) {
    auto velmora = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();
    auto dying = Varnel({"die-holding-lock"});
    EXPECT_EQ(dying->ReadLine(kExitBound), std::optional<std::string>("locked"));
    const auto died = dying->WaitExit(kExitBound);
    ASSERT_TRUE(died.has_value());
    ASSERT_EQ(MutexWord() & kOwnerDied, kOwnerDied) << "the kernel marks the mutex abandoned";

    // Placed straight into the file, without the mutex, so that no one but the program locks
    // it; Log.txt, not the record, tells when it was handled.
    ASSERT_TRUE(WriteRecordFile(0, std::string("after-the-crash.example") + '\0'));
    ASSERT_TRUE(WaitFor([&] { return LoggedReports().size() == 1; }, kProtocolBound))
        << "the program did not take the abandoned mutex over";
    EXPECT_EQ(MutexWord(), 0u) << "taken over, made consistent and released";
    ASSERT_EQ(RunVarnel({"report", "and-again.example"}), 0);
    EXPECT_TRUE(WaitFor([&] { return LoggedReports().size() == 2; }, kProtocolBound));
    EXPECT_EQ(LoggedReports(),
              (std::vector<std::string>{"after-the-crash.example", "and-again.example"}));
    EXPECT_TRUE(ExitedCleanly(Stop(*velmora)));
}

TEST_F(EndToEndTest, PeerHoldingTheMutexForThreeSecondsLosesNothing) {
    auto velmora = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();
    auto holder = Varnel({"hold-lock", "3"});
    ASSERT_EQ(holder->ReadLine(kExitBound), std::optional<std::string>("locked"));
    // Placed while the lock is held: the reporter waits for it, the program too.
    auto during = Varnel({"report", "during-the-hold.example", "--timeout", "20"});
    const auto held = holder->WaitExit(kExitBound);
    ASSERT_TRUE(ExitedCleanly(held));
    ASSERT_TRUE(ExitedCleanly(during->WaitExit(kExitBound))) << during->StandardError();
    ASSERT_TRUE(WaitUntilHandled());
    ASSERT_EQ(RunVarnel({"report", "after-the-hold.example"}), 0);
    ASSERT_TRUE(WaitFor([&] { return LoggedReports().size() == 2; }, kProtocolBound))
        << testenv::ReadFile(LogFile());
    EXPECT_EQ(LoggedReports(),
              (std::vector<std::string>{"during-the-hold.example", "after-the-hold.example"}));
    EXPECT_TRUE(velmora->Running());
    EXPECT_TRUE(ExitedCleanly(Stop(*velmora)));
}

TEST_F(EndToEndTest, SectionLeftByACrashedRunIsClearedAtStart) {
    // A crashed run left a report in the section, blocking off, and its mutex abandoned.
    ASSERT_TRUE(peer.Open());
    ControlBlock left;
    std::memset(&left, 0, sizeof left);
    std::memcpy(left.reportText, "left-by-the-crash.example", 25);
    left.disabled = 1;
    left.startWithIE = 1;
    left.hotkeyIndex = 3;
    peer.WriteAll(left);
    auto dying = Varnel({"die-holding-lock"});
    ASSERT_TRUE(dying->WaitExit(kExitBound).has_value());

    // Started unmarked: the left hot key 3 is mark enough, and the program, not this test,
    // must be the one to take the abandoned mutex over.
    auto velmora = StartVelmora(/*mark*/ false);
    // Read without the mutex until the start-up publication has cleared the text.
    ASSERT_TRUE(WaitFor(
        [&] {
            return testenv::ReadFile(testenv::RuntimeDir() + "/Varnel").substr(0, 1) ==
                   std::string(1, '\0');
        },
        kExitBound));
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();
    EXPECT_EQ(peer.ReportText(), "");
    EXPECT_EQ(peer.Read().disabled, 0);
    ASSERT_EQ(RunVarnel({"report", "fresh.example"}), 0);
    ASSERT_TRUE(WaitFor([&] { return LoggedReports().size() == 1; }, kProtocolBound));
    EXPECT_EQ(LoggedReports(), std::vector<std::string>{"fresh.example"})
        << "the stale text was not handled";
    EXPECT_TRUE(ExitedCleanly(Stop(*velmora)));
}

// docs/PEER-CONTRACT.md's way for a peer to tell whether Velmora runs, call for call.
bool TitleLockSaysRunning() {
    const std::string path = testenv::RuntimeDir() + "/window-Velmora";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    const bool running = ours && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return running;
}

TEST_F(EndToEndTest, PeerTellsARunningVelmoraByTheTitleLockNotByDisabled) {
    EXPECT_FALSE(TitleLockSaysRunning());
    auto velmora = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();
    EXPECT_TRUE(TitleLockSaysRunning());
    EXPECT_EQ(peer.Read().disabled, 0);

    ASSERT_TRUE(velmora->Signal(SIGKILL));
    ASSERT_TRUE(velmora->WaitExit(kExitBound).has_value());
    EXPECT_FALSE(TitleLockSaysRunning());
    EXPECT_EQ(peer.Read().disabled, 0) << "a killed Velmora publishes nothing";

    // The probes above took the lock shared for a moment only: the next start gets its title.
    auto next = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*next)) << next->StandardError();
    EXPECT_TRUE(TitleLockSaysRunning());
    EXPECT_TRUE(ExitedCleanly(Stop(*next)));
    EXPECT_FALSE(TitleLockSaysRunning());
}

TEST_F(EndToEndTest, RecordFileCutToNothingWhileRunning) {
    auto velmora = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();
    const std::string record = testenv::RuntimeDir() + "/Varnel";
    ASSERT_EQ(::truncate(record.c_str(), 0), 0);
    // Polls come and find nothing to read; this process keeps off its own view meanwhile.
    EXPECT_FALSE(WaitFor([&] { return !velmora->Running(); }, 2500ms))
        << "ended while the file was cut short: " << velmora->StandardError();
    ASSERT_TRUE(velmora->Running());

    // The file gets its size back (zero-filled): reports flow again.
    ASSERT_EQ(::truncate(record.c_str(), sizeof(ControlBlock)), 0);
    ASSERT_EQ(RunVarnel({"report", "after-the-cut.example"}), 0);
    ASSERT_TRUE(WaitFor([&] { return LoggedReports().size() == 1; }, kProtocolBound));
    EXPECT_EQ(LoggedReports(), std::vector<std::string>{"after-the-cut.example"});
    EXPECT_TRUE(ExitedCleanly(Stop(*velmora)));
}

// The program at a path of 256 bytes or more, with "start with the session" chosen: the path
// cannot be registered whole, so no registration is written and an earlier one stays.
class EndToEndLongPathTest : public EndToEndTest,
                             public ::testing::WithParamInterface<std::optional<std::string>> {};

TEST_P(EndToEndLongPathTest, NoCutPathIsRegisteredToStartWithTheSession) {
    const std::string dir =
        testenv::Root() + "/" + std::string(200, 'd') + "/" + std::string(40, 'e');
    const std::string program = dir + "/velmora";
    ASSERT_GE(program.size(), 256u);
    fs::create_directories(dir);
    fs::copy_file(VELMORA_BINARY, program);
    std::string options = QuietOptions();
    options.replace(options.find("Startup=0"), 9, "Startup=1");
    ASSERT_TRUE(testenv::WriteFile(OptionFile(), options));

    if (GetParam()) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, settingstest::kRunKey, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string& value = *GetParam();
        ASSERT_EQ(RegSetValueExA(key, "velmora", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    const std::string entryBefore = testenv::ReadFile(settingstest::AutostartEntry());
    ASSERT_EQ(testenv::Exists(settingstest::AutostartEntry()), GetParam().has_value());

    if (peer.Open())
        peer.Write(offsetof(ControlBlock, hotkeyIndex), std::string("\xFF\xFF\xFF\xFF", 4));
    ChildProcess velmora(program, {}, ChildEnvironment());
    ASSERT_TRUE(WaitUntilRunning(velmora)) << velmora.StandardError();
    EXPECT_TRUE(ExitedCleanly(Stop(velmora)));

    EXPECT_EQ(settingstest::RunValue(), GetParam());
    EXPECT_EQ(testenv::Exists(settingstest::AutostartEntry()), GetParam().has_value());
    EXPECT_EQ(testenv::ReadFile(settingstest::AutostartEntry()), entryBefore);
}

INSTANTIATE_TEST_SUITE_P(Registrations, EndToEndLongPathTest,
                         ::testing::Values(std::nullopt, std::string(VELMORA_BINARY)),
                         [](const auto& info) {
                             return std::string(info.param ? "EarlierEntryStays"
                                                           : "NoEntryWritten");
                         });

TEST_F(EndToEndTest, InstallDirectoryThatDisappearsWhileRunning) {
    auto velmora = StartVelmora();
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();
    ASSERT_EQ(RunVarnel({"report", "before.example"}), 0);
    ASSERT_TRUE(WaitFor([&] { return LoggedReports().size() == 1; }, kProtocolBound));

    std::error_code ec;
    fs::remove_all(testenv::InstallDir(), ec);
    ASSERT_FALSE(ec) << ec.message();

    for (const char* text : {"gone-1.example", "gone-2.example"}) {
        ASSERT_EQ(RunVarnel({"report", text}), 0);
        ASSERT_TRUE(WaitUntilHandled()) << text;
    }
    EXPECT_TRUE(velmora->Running());
    EXPECT_FALSE(testenv::Exists(testenv::InstallDir())) << "the program recreated nothing";
    EXPECT_TRUE(ExitedCleanly(Stop(*velmora)));
    EXPECT_EQ(peer.Read().disabled, 1);
}

} // namespace
