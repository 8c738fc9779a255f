// The real shell service: what it starts, with which arguments, and what it leaves behind.
#include "platform/PosixShell.h"
#include "platform/CommandLine.h"
#include "platform/Shell.h"
#include "support/CurrentDirectory.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A newline at the end of the text adds no empty last line, so a log with one argument gives
// exactly one entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Tests the condition before the clock, so something already true costs no sleep, and something
// that came true during the last sleep still counts as success.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A process that has ended but was never collected still has its /proc entry.
bool ProcessGone(const std::string& pidText) {
    // The pid was written by echo and ends in a newline, which is cut off here. An empty text
    // leaves "/proc/", which exists, so a missing pid is not taken for a process that has gone.
    return !testenv::Exists("/proc/" + pidText.substr(0, pidText.find('\n')));
}

std::string WriteScript(const std::string& path, const std::string& body) {
    // EXPECT instead of ASSERT, because gtest's fatal checks return without a value and this
    // function has to return one.
    EXPECT_TRUE(testenv::WriteFile(path, "#!/bin/sh\n" + body));
    ::chmod(path.c_str(), 0755);
    return path;
}

// An `xdg-open` stand-in first in PATH: it writes its arguments, one a line, and its pid,
// then exits with `exitCode` (once `waitFor` exists, when one is given).
class FakeOpener {
public:
    explicit FakeOpener(int exitCode, const std::string& waitFor = "") {
        const std::string bin = testenv::Root() + "/bin";
        fs::create_directories(bin);
        // The pid comes first, before the optional wait. A test can therefore read it while the
        // opener is still held, and a missing pid file means that the opener never ran.
        std::string body = "echo $$ > '" + PidFile() + "'\n";
        if (!waitFor.empty())
            body += "while [ ! -e '" + waitFor + "' ]; do sleep 0.05; done\n";
        // "$@" in quotes keeps each argument whole, blanks included. The list is moved into place
        // when finished, so the log is complete as soon as it exists.
        body += "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + Log() + ".tmp'\n";
        body += "mv '" + Log() + ".tmp' '" + Log() + "'\n";
        body += "exit " + std::to_string(exitCode) + "\n";
        WriteScript(bin + "/xdg-open", body);
        const char* path = std::getenv("PATH");
        // The old PATH stays behind the new folder because the script itself needs mv and sleep.
        testenv::SetEnv("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    }
    static std::string Log() { return testenv::Root() + "/opener.log"; }
    static std::string PidFile() { return testenv::Root() + "/opener.pid"; }
};

struct ExitRow {
    const char* name;
    int exitCode;
    int expected;
};

// Only exit code 2 is reported as a missing file. The other failures all become SE_ERR_NOASSOC,
// the same answer as when no opener is installed.
const ExitRow kExitRows[] = {
    {"Opened", 0, SHELL_EXECUTE_OK},          {"SyntaxError", 1, SE_ERR_NOASSOC},
    {"FileMissing", 2, ERROR_FILE_NOT_FOUND}, {"NoToolForIt", 3, SE_ERR_NOASSOC},
    {"ActionFailed", 4, SE_ERR_NOASSOC},
};

class OpenerExit : public ::testing::TestWithParam<ExitRow> {};

TEST_P(OpenerExit, MapsToTheShellResult) {
    FakeOpener opener(GetParam().exitCode);
    const std::string address = "http://example.com/a b;$(touch x)";
    EXPECT_EQ(
        ShellResult(ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW)),
        GetParam().expected);
    // One line in the log means one argument: neither the blank nor the shell syntax in the
    // address split it.
    EXPECT_EQ(Lines(testenv::ReadFile(FakeOpener::Log())), std::vector<std::string>{address});
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenerExit, ::testing::ValuesIn(kExitRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct TargetRow {
    const char* name;
    std::string target; // "@" stands for the test's folder, also the current directory
    int expected;
    std::vector<std::string> opened; // the opener's arguments; none when it never ran
};

// A scheme needs a leading letter and "://", with mailto as the exception that does without
// slashes; whatever has none must exist as a path. An existing "-x.htm" is passed on as "./-x.htm"
// so that the opener cannot read it as an option, whereas "--help" names no file and is refused.
const TargetRow kTargetRows[] = {
    {"ExistingFile", "@/doc.htm", SHELL_EXECUTE_OK, {"@/doc.htm"}},
    {"ExistingFolder", "@/folder", SHELL_EXECUTE_OK, {"@/folder"}},
    {"RelativePath", "doc.htm", SHELL_EXECUTE_OK, {"doc.htm"}},
    {"MissingFileStartsNothing", "@/missing.htm", ERROR_FILE_NOT_FOUND, {}},
    {"EmptyTarget", "", ERROR_FILE_NOT_FOUND, {}},
    {"HostWithoutSchemeIsAMissingPath", "www.example.com", ERROR_FILE_NOT_FOUND, {}},
    {"SchemeMustBeginWithALetter", "1http://host", ERROR_FILE_NOT_FOUND, {}},
    {"SchemeWithoutSlashesIsAPath", "http:host", ERROR_FILE_NOT_FOUND, {}},
    {"WebAddressIsOneArgument",
     "http://example.com/a b;$(touch x)`id`",
     SHELL_EXECUTE_OK,
     {"http://example.com/a b;$(touch x)`id`"}},
    {"SchemeWithPlusDotAndDash",
     "svn+ssh.x-y://host/p",
     SHELL_EXECUTE_OK,
     {"svn+ssh.x-y://host/p"}},
    {"MailAddressInAnyCase",
     "MailTo:someone@example.com",
     SHELL_EXECUTE_OK,
     {"MailTo:someone@example.com"}},
    {"LeadingDashPathIsNoOption", "-x.htm", SHELL_EXECUTE_OK, {"./-x.htm"}},
    {"LeadingDashNonPathIsRefused", "--help", ERROR_FILE_NOT_FOUND, {}},
};

class PosixShellTarget : public ::testing::TestWithParam<TargetRow> {};

TEST_P(PosixShellTarget, OpensOnlyAddressesAndExistingPaths) {
    const std::string dir = testenv::Root();
    ASSERT_TRUE(testenv::WriteFile(dir + "/doc.htm", "<html></html>"));
    ASSERT_TRUE(testenv::WriteFile(dir + "/-x.htm", "<html></html>"));
    fs::create_directory(dir + "/folder");
    FakeOpener opener(0);
    CurrentDirectory cd(dir);
    // Replaces only a leading "@", so "@/doc.htm" becomes the file in the test's folder. The check
    // for empty text comes first because the EmptyTarget row passes through here too.
    const auto here = [&](std::string text) {
        return !text.empty() && text[0] == '@' ? dir + text.substr(1) : text;
    };

    EXPECT_EQ(PosixShell().Open(here(GetParam().target), SW_SHOW), GetParam().expected);
    if (GetParam().opened.empty()) {
        EXPECT_FALSE(testenv::Exists(FakeOpener::PidFile())) << "the opener was started";
    } else {
        std::vector<std::string> opened;
        for (const std::string& arg : GetParam().opened)
            opened.push_back(here(arg));
        EXPECT_EQ(Lines(testenv::ReadFile(FakeOpener::Log())), opened);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PosixShellTarget, ::testing::ValuesIn(kTargetRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShellExecute, MissingPathReachesNoOpener) {
    FakeOpener opener(0);
    // The path is missing both in the current directory and in the folder given as the working
    // directory, so the answer does not depend on which one is searched.
    EXPECT_EQ(ShellResult(ShellExecuteA(nullptr, "open", "missing.htm", nullptr,
                                        testenv::Root().c_str(), SW_SHOW)),
              ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(testenv::Exists(FakeOpener::PidFile()));
}

TEST(PosixShellOpen, NoOpenerOnTheMachineMeansNoAssociation) {
    fs::create_directories(testenv::Root() + "/empty");
    // Replaces PATH instead of extending it, so that an xdg-open installed on the machine is not
    // found.
    testenv::SetEnv("PATH", testenv::Root() + "/empty");
    EXPECT_EQ(ShellResult(
                  ShellExecuteA(nullptr, "open", "http://example.com", nullptr, nullptr, SW_SHOW)),
              SE_ERR_NOASSOC);
}

TEST(PosixShellOpen, OpenerStillRunningCountsAsOpenedAndIsCollectedLater) {
    const std::string release = testenv::Root() + "/release";
    FakeOpener opener(0, release);
    const auto start = std::chrono::steady_clock::now();
    // The release file does not exist yet, so the opener cannot end within the 200 ms. Open must
    // then stop waiting and report success.
    EXPECT_EQ(PosixShell(200ms).Open("http://example.com", SW_SHOW), SHELL_EXECUTE_OK);
    // Far above 200 ms to allow for a busy machine, but still a bound: an Open that waited for the
    // opener's end would not return at all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Waits for content, not just for the file, because the script's redirection creates the file
    // before echo fills it.
    ASSERT_TRUE(WaitFor([] { return !testenv::ReadFile(FakeOpener::PidFile()).empty(); }));
    EXPECT_TRUE(testenv::ReadFile(FakeOpener::Log()).empty());

    ASSERT_TRUE(testenv::WriteFile(release, ""));
    ASSERT_TRUE(WaitFor([] { return testenv::Exists(FakeOpener::Log()); }));
    const std::string pid = testenv::ReadFile(FakeOpener::PidFile());
    // An ended process keeps its /proc entry until its parent collects it, so this fails if Open
    // gives up on a slow opener and forgets it.
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid); })) << "left a zombie: " << pid;
}

struct InjectionRow {
    const char* name;
    std::string arguments; // after "/usr/bin/touch "
    std::set<std::string> files;
};

// touch creates one file per argument, so the folder's listing shows the argument list. The
// unquoted row is split into six names at its blanks, with ";", "$(", "|" and "&&" left as plain
// characters inside them.
const InjectionRow kInjectionRows[] = {
    {"QuotedShellSyntaxIsOneName",
     CommandLine::QuoteArgument("a;b $(touch pwned) `touch pwned2` \"q\" 'x' > out"),
     {"a;b $(touch pwned) `touch pwned2` \"q\" 'x' > out"}},
    {"UnquotedShellSyntaxIsSplitAtBlanksOnly",
     "first;touch second $(touch third) |fourth &&fifth",
     {"first;touch", "second", "$(touch", "third)", "|fourth", "&&fifth"}},
    {"ChineseNameWithBlank", CommandLine::QuoteArgument("中文 名称"), {"中文 名称"}},
};

class WinExecStarts : public ::testing::TestWithParam<InjectionRow> {};

TEST_P(WinExecStarts, ExactlyTheProgramWithItsArguments) {
    if (!testenv::Exists("/usr/bin/touch"))
        GTEST_SKIP() << "no /usr/bin/touch";
    const std::string dir = testenv::Root() + "/out";
    fs::create_directories(dir);
    CurrentDirectory cd(dir);
    const std::string line = "/usr/bin/touch " + GetParam().arguments;
    EXPECT_EQ(WinExec(line.c_str(), SW_SHOW), WINEXEC_OK);

    const auto made = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    };
    // WinExec does not wait for the program's end, so the files may come later. The result is not
    // checked, since a timeout shows up in the comparison below, together with the names that were
    // found.
    WaitFor([&] { return made().size() >= GetParam().files.size(); });
    std::this_thread::sleep_for(50ms); // time for anything else it might have started
    EXPECT_EQ(made(), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(Rows, WinExecStarts, ::testing::ValuesIn(kInjectionRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureRow {
    const char* name;
    std::string program; // "@" stands for the test's folder
    UINT expected;
};

// The rows separate the causes: a path through a regular file gives 3, not the code for a missing
// file, and a file without execute permission gives ERROR_ACCESS_DENIED.
const FailureRow kFailureRows[] = {
    {"UnknownProgramName", "velmora-no-such-program", ERROR_FILE_NOT_FOUND},
    {"MissingAbsolutePath", "@/missing/prog", ERROR_FILE_NOT_FOUND},
    {"FileUsedAsFolder", "@/plain/prog", 3},
    {"NotExecutable", "@/plain", ERROR_ACCESS_DENIED},
};

class WinExecFailure : public ::testing::TestWithParam<FailureRow> {};

TEST_P(WinExecFailure, ReportsWhyNothingStarted) {
    // Written without the chmod that WriteScript does. The same file serves two rows: as a program
    // that may not be executed and as a folder that is none.
    ASSERT_TRUE(testenv::WriteFile(testenv::Root() + "/plain", "#!/bin/sh\n"));
    std::string program = GetParam().program;
    if (program[0] == '@')
        program = testenv::Root() + program.substr(1);
    EXPECT_EQ(WinExec((program + " arg").c_str(), SW_SHOW), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, WinExecFailure, ::testing::ValuesIn(kFailureRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks a signal in this thread for the test's duration.
class BlockedSignal {
public:
    // The previous mask is saved and later restored whole, so a signal that was blocked before
    // stays blocked. A forked child inherits the mask of the thread that forks, and exec keeps it.
    explicit BlockedSignal(int signal) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~BlockedSignal() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }

private:
    sigset_t m_old;
};

// A descriptor without close-on-exec, as a careless lock or socket would be.
class InheritableDescriptor {
public:
    // dup2 clears close-on-exec on the new descriptor, so it would stay open in a started program.
    // The fixed number lets the child script look for exactly this one.
    explicit InheritableDescriptor(int number) : m_number(number) {
        const int fd = ::open("/dev/null", O_RDONLY);
        ::dup2(fd, number);
        ::close(fd);
    }
    ~InheritableDescriptor() { ::close(m_number); }

private:
    int m_number;
};

TEST(WinExecChild, StartsCleanAndIsCollected) {
    const std::string report = testenv::Root() + "/report";
    // The script reports on itself through /proc: whether descriptor 100 is open, and the SigBlk
    // line of its status, a hexadecimal mask of blocked signals. The pid is written before the
    // report is moved into place, so once the report exists the pid can be read too.
    const std::string script = WriteScript(testenv::Root() + "/child",
                                           // Builtins only: while the shell forks, it
                                           // blocks every signal itself.
                                           "{ if [ -e /proc/$$/fd/100 ]; then echo fd100=open;"
                                           " else echo fd100=closed; fi\n"
                                           "  while read -r key value; do\n"
                                           "    [ \"$key\" = SigBlk: ] && echo \"$value\"\n"
                                           "  done < /proc/$$/status\n"
                                           "} > \"$1.tmp\"\n"
                                           "echo $$ > \"$1.pid\"\n"
                                           "mv \"$1.tmp\" \"$1\"\n");
    {
        // Both objects live only around the start. The child would inherit the descriptor and the
        // blocked signal from this moment unless the start undoes them.
        InheritableDescriptor fd(100);
        BlockedSignal blocked(SIGUSR1);
        const std::string line = script + " " + CommandLine::QuoteArgument(report);
        EXPECT_EQ(WinExec(line.c_str(), SW_SHOW), WINEXEC_OK);
    }
    ASSERT_TRUE(WaitFor([&] { return testenv::Exists(report); }));
    // Sixteen zeros mean that no signal at all is blocked in the child, SIGUSR1 included.
    EXPECT_EQ(Lines(testenv::ReadFile(report)),
              (std::vector<std::string>{"fd100=closed", "0000000000000000"}));
    const std::string pid = testenv::ReadFile(report + ".pid");
    // Nothing in this test waits for the child itself, so its entry disappears only if the shell
    // service collects it.
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid); })) << "left a zombie: " << pid;
}

} // namespace
