// The varnel peer tool, run as a real process against a record opened with CSharedBlock.
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "channel/SharedLock.h"
#include "platform/Kernel.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this. Children get it as their environment, so a value
// set with testenv::SetEnv before a start, such as LC_ALL, reaches varnel.
extern char** environ;

namespace {

// varnel started with posix_spawn (no shell), its output read through pipes.
class VarnelProcess {
public:
    // A failed pipe or spawn leaves m_pid at -1, which Started() reports; the constructor does not
    // throw. After a successful spawn the child's output has to be collected with ReadLine or
    // Wait, since nothing reads the pipes in the background.
    explicit VarnelProcess(const std::vector<std::string>& args) {
        int out[2], err[2];
        // Close-on-exec keeps the four pipe descriptors themselves out of the new program. The
        // copies made by adddup2 on 1 and 2 do not carry the flag, so varnel holds exactly one
        // write end of each pipe and its exit shows up here as end of file.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> all{VARNEL_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers refer into the strings of `all`, so they are taken only after the last
        // insert, which could move those strings. Both vectors must live until posix_spawn has
        // returned.
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, VARNEL_BINARY, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        // The parent's write ends are closed straight after this. While they stayed open, the read
        // ends would never see end of file and Wait would run into its time limit.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }

    // Kills and reaps a child that no Wait has collected, so a test that stops at a failed ASSERT
    // leaves no process behind. Once Wait has set m_status the pid may belong to another process
    // and must not be signalled.
    ~VarnelProcess() {
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
        if (m_err >= 0)
            ::close(m_err);
    }

    bool Started() const { return m_pid > 0; }

    // Reads standard output up to the next line end, waiting at most `ms`.
    std::string ReadLine(int ms = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // The buffer is searched before the pipe is read, because one read can bring several
            // lines: with "a\nb\n" buffered, the first call returns "a" and the second "b" without
            // polling.
            std::size_t end = m_stdout.find('\n', m_consumed);
            if (end != std::string::npos) {
                std::string line = m_stdout.substr(m_consumed, end - m_consumed);
                m_consumed = end + 1;
                return line;
            }
            // The time left is worked out anew on each round, so output that trickles in cannot
            // stretch the limit.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !Pump(static_cast<int>(left.count())))
                return std::string();
        }
    }

    // Waits for the end (killing it after `ms`), collecting all output; the exit code, or
    // 128 + signal.
    int Wait(int ms = 30000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Both pipes are drained before waitpid. Waiting first could hang, with the child blocked
        // on a full pipe and this process blocked on the child.
        while (m_out >= 0 || m_err >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ::kill(m_pid, SIGKILL);
                break;
            }
            // The result is not needed: after a time-out the deadline check above ends the loop,
            // and after an end of file the loop condition does.
            Pump(static_cast<int>(left.count()));
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // A child killed at the time limit gives 128 + 9 = 137, so a hang cannot pass for an
        // ordinary exit code of 0, 1 or 2.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

    void Signal(int sig) { ::kill(m_pid, sig); }
    // Leaves out the lines ReadLine has already returned; if it was never called, this is the
    // whole standard output.
    std::string Out() const { return m_stdout.substr(m_consumed); }
    const std::string& Err() const { return m_stderr; }

private:
    // Moves whatever output is ready into the buffers; false once nothing more can come.
    bool Pump(int ms) {
        // poll skips entries with a negative descriptor, so a pipe that has already ended can stay
        // in the array.
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        if (m_out < 0 && m_err < 0)
            return false;
        if (::poll(fds, 2, ms) <= 0)
            return false;
        for (int i = 0; i < 2; ++i) {
            // A pipe whose writer has gone and which holds no more data may report only POLLHUP.
            // Without that flag here the read that returns 0 would not happen and the descriptor
            // would stay open.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A reference, so that setting -1 below marks the member itself as closed, for the
            // loop in Wait and for the destructor.
            int& fd = i == 0 ? m_out : m_err;
            if (n <= 0) {
                ::close(fd);
                fd = -1;
            } else {
                (i == 0 ? m_stdout : m_stderr).append(buffer, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    // Stays -1 until Wait has reaped the child; the destructor relies on that.
    int m_status = -1;
    std::string m_stdout;
    std::string m_stderr;
    // Offset in m_stdout just past the last line ReadLine returned. It only grows, and the text
    // before it is kept.
    std::size_t m_consumed = 0;
};

struct Result {
    int code;
    std::string out;
    std::string err;
};

// Runs varnel to its end under Wait's default limit of 30 seconds. The code -1 marks a process
// that did not start; Wait itself never returns a negative value.
Result RunVarnel(const std::vector<std::string>& args) {
    VarnelProcess process(args);
    if (!process.Started())
        return {-1, "", "not started"};
    int code = process.Wait();
    return {code, process.Out(), process.Err()};
}

// A fixture that plays the control centre: the record opened with CSharedBlock, settings
// published, the text empty.
class VarnelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_block.Create("Varnel", sizeof(ControlBlock)));
        // Value initialisation zeroes the report text. The settings get values other than zero, so
        // a peer that cleared or overwrote them would be noticed, and the padding bytes 7, 8, 9
        // come back as "070809" in the JSON test.
        ControlBlock published{};
        published.disabled = 1;
        published.startWithIE = 1;
        published.hotkeyIndex = 2;
        published.listReloaded = 1;
        published.padding[0] = 7;
        published.padding[1] = 8;
        published.padding[2] = 9;
        Write(published);
    }

    // Copies the whole record under the lock, so a test never looks at a half-written one. The
    // lock ends with the function, and the checks work on the copy.
    ControlBlock Read() {
        SharedLock lock(m_block);
        ControlBlock copy;
        std::memcpy(&copy, m_block.GetView(), sizeof copy);
        return copy;
    }
    void Write(const ControlBlock& block) {
        SharedLock lock(m_block);
        std::memcpy(m_block.GetView(), &block, sizeof block);
    }
    // Clears the field before copying, so no tail of an older text remains. Text as long as the
    // field or longer fills it to the last byte and leaves no terminating zero.
    void SetText(const std::string& text) {
        SharedLock lock(m_block);
        auto* view = static_cast<char*>(m_block.GetView());
        std::memset(view, 0, ReportTextSize);
        std::memcpy(view, text.data(), std::min(text.size(), ReportTextSize));
    }
    std::string Text() {
        ControlBlock block = Read();
        // The length is bounded because a full field holds no zero byte; a plain strlen would run
        // on into the settings.
        return std::string(block.reportText, strnlen(block.reportText, ReportTextSize));
    }
    std::string Settings() { // bytes 200-215, which a peer never writes
        ControlBlock block = Read();
        // Built with an explicit length, so zero bytes are kept and a comparison covers all 16
        // bytes.
        return std::string(reinterpret_cast<const char*>(&block) + 200, 16);
    }

    CSharedBlock m_block;
};

// Repeats a sequence of several bytes, which std::string's count-and-character constructor cannot
// do.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct ReportCase {
    const char* name;
    std::vector<std::string> args; // after "report"
    const char* locale;
    bool accepted;
    std::string written; // the field's text afterwards
};

// Rows are named in test output by their name alone.
void PrintTo(const ReportCase& row, std::ostream* os) {
    *os << row.name;
}

// Takes SetUp and the record helpers from VarnelTest, so each row starts with a fresh, empty text
// field.
class VarnelReportTest : public VarnelTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(VarnelReportTest, WritesOnlyTheTextAndOnlyWhenItFits) {
    const ReportCase& row = GetParam();
    // Must come before RunVarnel, because the child receives its environment when it is started.
    testenv::SetEnv("LC_ALL", row.locale);
    const std::string settings = Settings();
    std::vector<std::string> args{"report"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    Result result = RunVarnel(args);
    if (row.accepted) {
        EXPECT_EQ(result.code, 0) << result.err;
    } else {
        EXPECT_NE(result.code, 0);
        EXPECT_NE(result.err.find("varnel: "), std::string::npos) << result.err;
    }
    EXPECT_EQ(Text(), row.written);
    EXPECT_EQ(Settings(), settings);
    // A shorter text leaves no tail of an older, longer one: the rest of the field is zero.
    ControlBlock block = Read();
    // For the 27-byte address the check starts at index 27. For a refused row `written` is empty,
    // so the whole field must still be zero.
    for (std::size_t i = row.written.size(); i < ReportTextSize; ++i)
        ASSERT_EQ(block.reportText[i], 0) << "at " << i;
}

// The limit is 199 bytes in code page 936, which leaves room for a terminating zero. One hundred
// Chinese characters take 300 bytes in UTF-8 and 200 after conversion, one too many. The raw row
// ends in 0x81, a lead byte with no second byte, which a conversion could not pass through
// unchanged.
const ReportCase kReports[] = {
    {"Address", {"http://ads.example/pop?id=1"}, "C", true, "http://ads.example/pop?id=1"},
    // UTF-8 in, code page 936 out: U+5E7F U+544A.
    {"ChineseUnderUtf8Locale",
     {"http://x/\xe5\xb9\xbf\xe5\x91\x8a"},
     "C.UTF-8",
     true,
     "http://x/\xb9\xe3\xb8\xe6"},
    {"ChineseUnderPlainCLocale", {"\xe5\xb9\xbf\xe5\x91\x8a"}, "C", true, "\xb9\xe3\xb8\xe6"},
    {"RawBytesUnchanged", {"--raw", "\xb9\xe3\x81"}, "C.UTF-8", true, "\xb9\xe3\x81"},
    {"TextAfterDoubleDash", {"--", "--json"}, "C", true, "--json"},
    {"FillsTheFieldExactly", {std::string(199, 'a')}, "C", true, std::string(199, 'a')},
    {"TooLongRefused", {std::string(200, 'a')}, "C", false, ""},
    // Counted in code page 936 bytes, not in the bytes typed: 249 in, 199 out.
    {"MeasuredAfterConversion",
     {std::string(99, 'a') + Repeat("\xe5\xb9\xbf", 50)},
     "C.UTF-8",
     true,
     std::string(99, 'a') + Repeat("\xb9\xe3", 50)},
    {"TooLongAfterConversionRefused", {Repeat("\xe5\xb9\xbf", 100)}, "C.UTF-8", false, ""},
    {"EmptyRefused", {""}, "C", false, ""},
    {"NotInCodePage936Refused", {"smile \xf0\x9f\x98\x80"}, "C.UTF-8", false, ""},
    {"InvalidUtf8Refused", {"bad \xff"}, "C.UTF-8", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Texts, VarnelReportTest, ::testing::ValuesIn(kReports),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_F(VarnelTest, ReportWaitsUntilTheFieldIsEmpty) {
    SetText("pending");
    VarnelProcess report({"report", "next", "--timeout", "30"});
    ASSERT_TRUE(report.Started());
    // Gives the child time to start and find the field occupied. Its own --timeout must outlast
    // this pause, or it would give up before the field is cleared.
    Sleep(300);
    EXPECT_EQ(Text(), "pending"); // an unhandled report is never overwritten
    SetText("");                  // the control centre handles it
    EXPECT_EQ(report.Wait(), 0) << report.Err();
    EXPECT_EQ(Text(), "next");
}

TEST_F(VarnelTest, ReportGivesUpAfterItsTimeOut) {
    SetText("pending");
    Result full = RunVarnel({"report", "next", "--timeout", "0.3"});
    EXPECT_NE(full.code, 0);
    EXPECT_NE(full.err.find("timed out"), std::string::npos) << full.err;
    EXPECT_EQ(Text(), "pending");

    // With the field empty, the held mutex is the only thing left that can make the second report
    // time out.
    SetText("");
    ASSERT_TRUE(m_block.Lock(INFINITE)); // the mutex itself is not to be had
    Result locked = RunVarnel({"report", "next", "--timeout", "0.3"});
    // Released before the checks, since Text() takes the lock itself.
    m_block.Unlock();
    EXPECT_NE(locked.code, 0);
    EXPECT_NE(locked.err.find("timed out"), std::string::npos) << locked.err;
    EXPECT_EQ(Text(), "");
}

namespace {

struct ShowCase {
    const char* name;
    std::string text;
    std::string shown; // the JSON string's content
};

// Rows are named in test output by their name alone.
void PrintTo(const ShowCase& row, std::ostream* os) {
    *os << row.name;
}

class VarnelShowTest : public VarnelTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(VarnelShowTest, JsonHoldsEveryField) {
    const ShowCase& row = GetParam();
    ControlBlock block = Read();
    std::memset(block.reportText, 0, ReportTextSize);
    // Bounded by the field, so the 200-byte row fills it without a terminating zero and varnel has
    // to stop at the field's end by itself.
    std::memcpy(block.reportText, row.text.data(), std::min(row.text.size(), ReportTextSize));
    // A negative number shows that the value is printed as signed.
    block.hotkeyIndex = -7;
    Write(block);

    Result result = RunVarnel({"show", "--json"});
    ASSERT_EQ(result.code, 0) << result.err;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type matters: 0xb9 gives 11 and 9, so "b9". As a signed char it would be
    // negative and index outside `digits`.
    for (unsigned char c : row.text.substr(0, ReportTextSize)) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    // The whole output is compared, so the order of the fields, the lack of spaces and the final
    // line end are all part of what scripts may rely on.
    EXPECT_EQ(result.out, "{\"reportText\":\"" + row.shown + "\",\"reportTextHex\":\"" + hex +
                              "\",\"disabled\":1,\"startWithIE\":1,\"hotkeyIndex\":-7,"
                              "\"listReloaded\":1,\"paddingHex\":\"070809\"}\n");
}

// A byte that cannot be converted becomes the text \x81, whose backslash JSON then doubles. A real
// backslash is doubled as well, so only reportTextHex tells the two apart.
const ShowCase kShown[] = {
    {"Empty", "", ""},
    {"Address", "http://ads.example/", "http://ads.example/"},
    {"CodePage936AsUtf8", "\xb9\xe3\xb8\xe6", "\xe5\xb9\xbf\xe5\x91\x8a"},
    {"InvalidBytesEscaped", "a\x81\xff", "a\\\\x81\\\\xff"},
    {"QuotesAndControls", "q\"b\\\x01", "q\\\"b\\\\\\u0001"},
    {"NoZeroByteStopsAtTheField", std::string(200, 'A'), std::string(200, 'A')},
};

INSTANTIATE_TEST_SUITE_P(Records, VarnelShowTest, ::testing::ValuesIn(kShown),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST_F(VarnelTest, ShowPrintsOneFieldPerLine) {
    SetText("\xb9\xe3\x81");
    Result result = RunVarnel({"show"});
    ASSERT_EQ(result.code, 0) << result.err;
    // The first two bytes form one character and the lone lead byte 0x81 is shown as an escape.
    // The byte count is that of the stored text, 3, not of the UTF-8 printed.
    EXPECT_EQ(result.out, "reportText: \"\xe5\xb9\xbf\\x81\"\nreportTextBytes: 3\ndisabled: 1\n"
                          "startWithIE: 1\nhotkeyIndex: 2\nlistReloaded: 1\n");
}

TEST_F(VarnelTest, HoldLockKeepsOthersOutUntilItEnds) {
    // Opens the mutex by name without asking for ownership, so that the child can take it.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "VarnelMutex");
    ASSERT_NE(mutex, nullptr);
    VarnelProcess holder({"hold-lock", "3"});
    // Waiting for this line makes sure the child owns the mutex before it is probed.
    ASSERT_EQ(holder.ReadLine(), "locked") << holder.Err();
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    EXPECT_EQ(holder.Wait(), 0) << holder.Err();
    EXPECT_EQ(holder.Out(), "released\n");
    // WAIT_OBJECT_0, not WAIT_ABANDONED, shows that the holder released the mutex before it ended.
    // The successful wait also takes it, hence the release below.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST_F(VarnelTest, DieHoldingLockLeavesAnAbandonedMutex) {
    Result died = RunVarnel({"die-holding-lock"});
    EXPECT_EQ(died.code, 0) << died.err;
    EXPECT_EQ(died.out, "locked\n");

    EXPECT_FALSE(m_block.Lock(INFINITE)); // abandoned, and now ours
    // Times out only because this process now owns the mutex, which proves that the false returned
    // by Lock still meant ownership.
    Result blocked = RunVarnel({"show", "--timeout", "0.3"});
    EXPECT_NE(blocked.code, 0);
    EXPECT_NE(blocked.err.find("timed out"), std::string::npos) << blocked.err;
    m_block.Unlock();
    // The abandoned state is reported once; after a normal unlock the next Lock succeeds plainly.
    EXPECT_TRUE(m_block.Lock(INFINITE));
    m_block.Unlock();
    EXPECT_EQ(RunVarnel({"show"}).code, 0);
}

TEST_F(VarnelTest, WatchPrintsTheRecordOnEveryChange) {
    VarnelProcess watch({"watch", "--json", "--interval", "20"});
    // Each change waits until the previous state has been printed. Two changes made between two
    // looks at the record could otherwise appear as a single line.
    std::string first = watch.ReadLine();
    EXPECT_NE(first.find("\"disabled\":1"), std::string::npos) << first << watch.Err();
    ControlBlock block = Read();
    block.disabled = 0;
    Write(block);
    std::string second = watch.ReadLine();
    EXPECT_NE(second.find("\"disabled\":0"), std::string::npos) << second;
    SetText("http://ads.example/");
    std::string third = watch.ReadLine();
    EXPECT_NE(third.find("\"reportText\":\"http://ads.example/\""), std::string::npos) << third;
    watch.Signal(SIGTERM);
    // An exit code of 0 means varnel ended by itself on SIGTERM; death by the signal would give
    // 128 + 15 = 143.
    EXPECT_EQ(watch.Wait(), 0);
    EXPECT_EQ(watch.Out(), ""); // nothing printed while nothing changed
}

// Another process cuts the record file short under a running watch: the access fails and
// varnel says so and ends, where a bare mapping would die of a bus error.
TEST_F(VarnelTest, ARecordCutShortEndsTheWatchWithAMessage) {
    VarnelProcess watch({"watch", "--interval", "20"});
    // The first output shows that the watch has the record open, so the cut happens under it and
    // not before its start.
    ASSERT_NE(watch.ReadLine(), "") << watch.Err();
    ASSERT_EQ(::truncate((testenv::RuntimeDir() + "/Varnel").c_str(), 0), 0);
    EXPECT_EQ(watch.Wait(), 1) << watch.Err();
    EXPECT_NE(watch.Err().find("shorter than the record"), std::string::npos) << watch.Err();
}

namespace {

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* stdoutHas;
    const char* stderrHas;
};

// Rows are named in test output by their name alone.
void PrintTo(const UsageCase& row, std::ostream* os) {
    *os << row.name;
}

// Not based on VarnelTest, so no record is opened here for these command lines.
class VarnelUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(VarnelUsageTest, ExitCodeAndMessage) {
    const UsageCase& row = GetParam();
    Result result = RunVarnel(row.args);
    EXPECT_EQ(result.code, row.code) << result.err;
    EXPECT_NE(result.out.find(row.stdoutHas), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(row.stderrHas), std::string::npos) << result.err;
}

// Mistakes on the command line end with 2, while failures at run time, such as a refused directory
// or a damaged record, end with 1.
const UsageCase kUsage[] = {
    {"Help", {"--help"}, 0, "usage: varnel", ""},
    {"NoCommand", {}, 2, "", "no command"},
    {"UnknownCommand", {"frobnicate"}, 2, "", "unknown command frobnicate"},
    {"ReportWithoutText", {"report"}, 2, "", "report needs exactly one TEXT"},
    {"UnknownOption", {"show", "--colour"}, 2, "", "unknown option --colour"},
    {"OptionWithoutValue", {"report", "x", "--timeout"}, 2, "", "--timeout needs a value"},
    {"NegativeTimeout", {"report", "x", "--timeout", "-1"}, 2, "", "bad value for --timeout"},
    {"HoldLockWithoutSeconds", {"hold-lock", "soon"}, 2, "", "hold-lock needs a number"},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, VarnelUsageTest, ::testing::ValuesIn(kUsage),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A plain TEST, because the fixture would create the record file whose absence is checked at the
// end.
TEST(VarnelRefusedTest, ARefusedRuntimeDirectoryIsReported) {
    ::chmod(testenv::RuntimeDir().c_str(), 0777);
    Result result = RunVarnel({"show"});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("runtime directory"), std::string::npos) << result.err;
    EXPECT_FALSE(testenv::Exists(testenv::RuntimeDir() + "/Varnel"));
}
