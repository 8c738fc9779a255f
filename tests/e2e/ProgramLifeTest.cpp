// The program's life seen from outside: the session's end ends it from whatever loop it is in
// and whatever a peer does with the record's mutex, and of copies started at the same moment
// exactly one runs. The record is read here straight from its file, without the mutex, since
// some cases leave the mutex held for ever.
#include "channel/ControlBlock.h"
#include "platform/WindowTitleLock.h"
#include "support/ChildEnvironment.h"
#include "support/ChildProcess.h"
#include "support/MainDialogHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kExitBound = 10000ms;

std::string RuntimeFile(const char* name) {
    return testenv::RuntimeDir() + "/" + name;
}

// Bytes of a runtime file at `offset`, read or written without any lock.
std::string ReadRaw(const char* name, off_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    const int fd = ::open(RuntimeFile(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t n = ::pread(fd, bytes.data(), size, offset);
    ::close(fd);
    return n == static_cast<ssize_t>(size) ? bytes : std::string();
}

bool WriteRaw(const char* name, off_t offset, const std::string& bytes) {
    const int fd = ::open(RuntimeFile(name).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    ::close(fd);
    return n == static_cast<ssize_t>(bytes.size());
}

std::optional<std::int32_t> RawInt(std::size_t offset) {
    const std::string bytes = ReadRaw("Varnel", static_cast<off_t>(offset), 4);
    if (bytes.size() != 4)
        return std::nullopt;
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data(), 4);
    return value;
}

bool ExitedCleanly(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

std::string Describe(const std::optional<int>& status) {
    if (!status)
        return "still running";
    if (WIFSIGNALED(*status))
        return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "exit status " + std::to_string(WEXITSTATUS(*status));
}

void Pause(std::chrono::milliseconds span) {
    struct timespec t {
        static_cast<time_t>(span.count() / 1000), static_cast<long>(span.count() % 1000) * 1000000L
    };
    ::nanosleep(&t, nullptr);
}

class ProgramLifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterInstallDir(testenv::InstallDir()));
        ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/option.ini",
                                       QuietOptions(/*hotkey*/ 2, /*startWithIE*/ 0)));
    }

    static std::unique_ptr<ChildProcess> Start(const char* binary,
                                               std::vector<std::string> args = {}) {
        return std::make_unique<ChildProcess>(binary, std::move(args), ChildEnvironment());
    }

    // Start-up is over: the window has its title and the loaded settings are published.
    static bool WaitUntilLoaded(ChildProcess& velmora) {
        return WaitFor(
            [&] {
                return velmora.Running() && WindowTitleLock::IsTaken("Velmora") &&
                       RawInt(offsetof(ControlBlock, hotkeyIndex)) == 2;
            },
            kExitBound);
    }
};

// ---------------------------------------------------------------------------------------
// The session's end from inside a nested loop.

struct LoopRow {
    const char* name;
    // The real program, or the program with a scripted user that opens the loop (its
    // argument); nullptr for the real program.
    const char* script;
    // Prepares the runtime directory before the start.
    std::function<bool()> prepare;
    // True when the program gets as far as publishing, so the record must say blocking off.
    bool publishes;
};

void PrintTo(const LoopRow& row, std::ostream* out) {
    *out << row.name;
}

bool NoPreparation() {
    return true;
}

const LoopRow kLoops[] = {
    // The shared record cannot be set up: "Memory error" runs before the dialog's own loop
    // and can never be closed offscreen.
    {"MemoryErrorBox", nullptr,
     [] {
         return testenv::WriteFile(RuntimeFile("Varnel"), std::string(100, 'x')) &&
                ::chmod(RuntimeFile("Varnel").c_str(), 0600) == 0;
     },
     false},
    {"AboutBox", "about", NoPreparation, true},
    {"TrayMenu", "tray-menu", NoPreparation, true},
    {"WavFileChooser", "wav-chooser", NoPreparation, true},
    {"AddressDialog", "address-dialog", NoPreparation, true},
    {"BeforeTheMainLoop", "start-up", NoPreparation, true},
};

class SessionEndInLoopTest : public ProgramLifeTest,
                             public ::testing::WithParamInterface<LoopRow> {};

TEST_P(SessionEndInLoopTest, SignalEndsTheProgramAndFreesTheTitle) {
    const LoopRow& row = GetParam();
    ASSERT_TRUE(row.prepare());
    auto velmora =
        row.script ? Start(SCRIPTED_VELMORA_BINARY, {row.script}) : Start(VELMORA_BINARY);
    ASSERT_TRUE(velmora->Started());
    if (row.script && std::string(row.script) == "start-up") {
        // The program signals itself before its main loop exists.
    } else if (row.script) {
        ASSERT_EQ(velmora->ReadLine(kExitBound), std::optional<std::string>("open"))
            << velmora->StandardError();
        ASSERT_TRUE(velmora->Signal(SIGTERM));
    } else {
        // The title is taken once the signal handlers stand; the box comes right after.
        ASSERT_TRUE(WaitFor([&] { return WindowTitleLock::IsTaken("Velmora"); }, kExitBound));
        Pause(300ms);
        ASSERT_TRUE(velmora->Signal(SIGTERM));
    }
    const auto status = velmora->WaitExit(kExitBound);
    EXPECT_TRUE(ExitedCleanly(status)) << Describe(status) << "\n" << velmora->StandardError();
    EXPECT_FALSE(WindowTitleLock::IsTaken("Velmora")) << "a later start would end silently";
    if (row.publishes) {
        EXPECT_EQ(RawInt(offsetof(ControlBlock, disabled)), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, SessionEndInLoopTest, ::testing::ValuesIn(kLoops),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The session's end while the record's mutex is not to be had.

struct MutexRow {
    const char* name;
    // Makes the mutex unobtainable for the running program; returns what must stay alive.
    std::function<std::unique_ptr<ChildProcess>()> block;
};

void PrintTo(const MutexRow& row, std::ostream* out) {
    *out << row.name;
}

const MutexRow kBlockedMutexes[] = {
    {"PeerHoldsIt",
     [] {
         auto holder = std::make_unique<ChildProcess>(
             VARNEL_BINARY, std::vector<std::string>{"hold-lock", "600"}, ChildEnvironment());
         if (holder->ReadLine(kExitBound) != std::optional<std::string>("locked"))
             ADD_FAILURE() << "varnel did not take the mutex: " << holder->StandardError();
         return holder;
     }},
    {"LockWordNamesAThreadThatNeverExisted",
     [] {
         // Thread ids end below 2^22; this owner can never die, so the kernel never marks
         // the mutex abandoned.
         const std::uint32_t ghost = (1u << 22) + 5;
         std::string word(4, '\0');
         std::memcpy(word.data(), &ghost, 4);
         if (!WriteRaw("VarnelMutex", 0, word))
             ADD_FAILURE() << "cannot write the mutex file";
         return std::unique_ptr<ChildProcess>();
     }},
};

class SessionEndWithoutTheMutexTest : public ProgramLifeTest,
                                      public ::testing::WithParamInterface<MutexRow> {};

TEST_P(SessionEndWithoutTheMutexTest, SignalStillEndsTheProgramAndPublishesBlockingOff) {
    auto velmora = Start(VELMORA_BINARY);
    ASSERT_TRUE(WaitUntilLoaded(*velmora)) << velmora->StandardError();
    auto holder = GetParam().block();
    ASSERT_FALSE(HasFailure());
    // Long enough for the next poll to be stuck in its wait.
    Pause(1300ms);
    ASSERT_TRUE(velmora->Running());
    ASSERT_TRUE(velmora->Signal(SIGTERM));
    const auto status = velmora->WaitExit(kExitBound);
    EXPECT_TRUE(ExitedCleanly(status)) << Describe(status) << "\n" << velmora->StandardError();
    EXPECT_EQ(RawInt(offsetof(ControlBlock, disabled)), 1)
        << "blocking off is published even without the lock";
    EXPECT_FALSE(WindowTitleLock::IsTaken("Velmora"));
    if (holder) {
        EXPECT_TRUE(holder->Running()) << "the peer's lock was left alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Mutexes, SessionEndWithoutTheMutexTest,
                         ::testing::ValuesIn(kBlockedMutexes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Copies started at the same moment: held at one gate right before their look at the window
// title and released together, while a peer's look at the title lock lasts a few
// milliseconds (a look stretched by a busy machine). Every copy finds the title free, and
// every first try to take it fails while the peer looks; when it is done, one copy takes the
// title and each of the others must find it taken and end, not start anyway.

TEST_F(ProgramLifeTest, OfCopiesStartedTogetherExactlyOneRunsAndTheOthersEndSilently) {
    constexpr int kRounds = 10;
    constexpr int kCopies = 8;
    const std::string titleLock = RuntimeFile(WindowTitleLock::FileName("Velmora").c_str());
    for (int round = 0; round < kRounds; ++round) {
        int gate[2];
        ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
        std::vector<std::unique_ptr<ChildProcess>> copies;
        for (int i = 0; i < kCopies; ++i)
            copies.push_back(std::make_unique<ChildProcess>(SCRIPTED_VELMORA_BINARY,
                                                            std::vector<std::string>{"gate"},
                                                            ChildEnvironment(), gate[0]));
        ::close(gate[0]);
        for (auto& copy : copies)
            ASSERT_EQ(copy->ReadLine(kExitBound), "gate") << copy->StandardError();

        const int look = ::open(titleLock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(look, 0);
        ASSERT_EQ(::flock(look, LOCK_SH), 0);
        const std::string release(kCopies, 'x');
        const bool released = ::write(gate[1], release.data(), release.size()) == kCopies;
        Pause(4ms); // well within the ~20 ms a copy keeps trying for the title
        ::close(look);
        ::close(gate[1]);
        ASSERT_TRUE(released);

        auto running = [&] {
            int count = 0;
            for (auto& copy : copies)
                count += copy->Running() ? 1 : 0;
            return count;
        };
        ASSERT_TRUE(WaitFor([&] { return running() == 1; }, kExitBound))
            << "round " << round << ": " << running() << " copies run";
        ASSERT_TRUE(WindowTitleLock::IsTaken("Velmora"));
        for (auto& copy : copies) {
            if (copy->Running())
                continue;
            const auto status = copy->WaitExit(0ms);
            EXPECT_TRUE(ExitedCleanly(status)) << "round " << round << ": " << Describe(status);
            EXPECT_EQ(copy->StandardError(), "") << "round " << round;
        }
        for (auto& copy : copies) {
            if (!copy->Running())
                continue;
            copy->Signal(SIGTERM);
            const auto status = copy->WaitExit(kExitBound);
            ASSERT_TRUE(ExitedCleanly(status)) << "round " << round << ": " << Describe(status);
        }
    }
}

} // namespace
