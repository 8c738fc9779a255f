// The installer's tool: the web browser it registers for ".htm" pages is the one the address
// opener falls back to; its usage, version and manual page.
#include "help/CLinkStatic.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "support/ChildProcess.h"
#include "support/RecordingShell.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The two markers in angle brackets let a failed comparison show whether the key or only its
// default value was missing.
std::string DefaultValue(const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char data[512] = {};
    // One byte less than the zeroed buffer, so the text is terminated even when the stored value
    // carries no zero of its own.
    DWORD size = sizeof data - 1;
    const LONG rc =
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

// Runs velmora-setup with PATH set to `path`; its exit status.
int RunSetup(const std::vector<std::string>& args, const std::string& path) {
    // The child gets the test's own configuration and data folders, so what it registers is what
    // DefaultValue reads afterwards in this process.
    ChildProcess setup(VELMORA_SETUP_BINARY, args,
                       {{"XDG_CONFIG_HOME", testenv::ConfigDir()},
                        {"XDG_DATA_HOME", testenv::DataDir()},
                        {"HOME", testenv::Root() + "/home"},
                        {"PATH", path}});
    const std::optional<int> status = setup.WaitExit(10s);
    // -1 covers both a timeout and an end by signal; it cannot be mistaken for an exit status,
    // which lies between 0 and 255.
    if (!status || !WIFEXITED(*status))
        return -1;
    return WEXITSTATUS(*status);
}

// A folder for PATH holding `name` with the given mode, or nothing when `name` is empty.
std::string PathWith(const std::string& name, fs::perms mode) {
    const std::string dir = testenv::Root() + "/bin";
    fs::create_directories(dir);
    // With an empty name the folder stays empty, and as it is the whole PATH, no browser can be
    // found in it.
    if (!name.empty()) {
        testenv::WriteFile(dir + "/" + name, "#!/bin/sh\nexit 0\n");
        fs::permissions(dir + "/" + name, mode);
    }
    return dir;
}

// One run of the tool: what PATH offers, the arguments, and the command expected afterwards. The
// mode has no effect when inPath is empty.
struct BrowserRow {
    const char* name;
    std::string inPath; // a program of this name in PATH ("" for none)
    fs::perms mode;
    std::vector<std::string> args;
    std::string command; // the open command registered for ".htm"
};

void PrintTo(const BrowserRow& row, std::ostream* os) {
    *os << row.name;
}

const fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

// The rows turn on whether x-www-browser is there and executable: a file with mode 0600 counts as
// absent, and sensible-browser is registered instead. The last row expects the same registration
// from install-path as from web-browser.
const BrowserRow kBrowserRows[] = {
    {"DebianChoiceWhenPresent",
     "x-www-browser",
     kExecutable,
     {"web-browser"},
     "x-www-browser \"%1\""},
    {"SensibleBrowserOtherwise", "", kExecutable, {"web-browser"}, "sensible-browser \"%1\""},
    {"NotExecutableIsNotPresent",
     "x-www-browser",
     fs::perms::owner_read | fs::perms::owner_write,
     {"web-browser"},
     "sensible-browser \"%1\""},
    {"InstallStepRegistersItToo",
     "x-www-browser",
     kExecutable,
     {"install-path", "%data%"},
     "x-www-browser \"%1\""},
};

class SetupWebBrowser : public ::testing::TestWithParam<BrowserRow> {};

TEST_P(SetupWebBrowser, RegistersTheSystemsBrowserAndTheOpenerUsesIt) {
    const BrowserRow& row = GetParam();
    std::vector<std::string> args = row.args;
    // The table is built before any test runs, so the data folder is filled in only here, inside
    // the running test.
    for (std::string& arg : args)
        if (arg == "%data%")
            arg = testenv::DataDir() + "/velmora";
    ASSERT_EQ(RunSetup(args, PathWith(row.inPath, row.mode)), 0);

    // Stops here on another type, because the command checked next hangs below the type name that
    // ".htm" points to.
    ASSERT_EQ(DefaultValue(".htm"), "htmlfile");
    EXPECT_EQ(DefaultValue("htmlfile\\shell\\open\\command"), row.command);

    // The opener's fallback now starts that browser with the address.
    RecordingShell shell;
    // Refusing the direct open is what drives OpenAddress into its fallback, the registered
    // command.
    shell.openResult = SE_ERR_NOASSOC;
    EXPECT_EQ(CLinkStatic::OpenAddress("http://www.example.com/", SW_SHOW),
              static_cast<int>(WINEXEC_OK));
    // Everything before the first blank: x-www-browser "%1" gives x-www-browser.
    const std::string program = row.command.substr(0, row.command.find(' '));
    // The first call is the refused open, the second the start of the browser. The count has to be
    // certain before calls[1] is read.
    ASSERT_EQ(shell.calls.size(), 2u);
    // The address stands as an argument of its own, in place of %1 and without the quotes of the
    // command.
    EXPECT_EQ(shell.calls[1], ShellCall::Spawn({program, "http://www.example.com/"}));
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupWebBrowser, ::testing::ValuesIn(kBrowserRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SetupToolTest, AssociationThatIsThereAlreadyIsKept) {
    ASSERT_TRUE(testreg::RegisterHtmCommand("/opt/mine \"%1\"", "minepage"));
    ASSERT_EQ(RunSetup({"web-browser"}, PathWith("x-www-browser", kExecutable)), 0);
    EXPECT_EQ(DefaultValue(".htm"), "minepage");
    EXPECT_EQ(DefaultValue("minepage\\shell\\open\\command"), "/opt/mine \"%1\"");
    // The tool must not leave a type of its own beside the one already in use.
    EXPECT_EQ(DefaultValue("htmlfile\\shell\\open\\command"), "<no key>");
}

// Here ".htm" names a type that has no command yet. The type name must be kept and the command
// added below it, not below htmlfile.
TEST(SetupToolTest, TypeWithoutAnOpenCommandGetsOne) {
    ASSERT_TRUE(testreg::SetText(HKEY_CLASSES_ROOT, ".htm", "webpage"));
    ASSERT_EQ(RunSetup({"web-browser"}, PathWith("", kExecutable)), 0);
    EXPECT_EQ(DefaultValue(".htm"), "webpage");
    EXPECT_EQ(DefaultValue("webpage\\shell\\open\\command"), "sensible-browser \"%1\"");
}

struct Ran {
    std::optional<int> status;
    std::string out, err;
};

// Reads the output to its end before waiting, since a child blocked on a full pipe would never
// exit. Each line gets back the newline that is not part of what ReadLine returns, so the output
// can be compared as a whole.
Ran RunSetupOutput(const std::vector<std::string>& args) {
    ChildProcess setup(VELMORA_SETUP_BINARY, args);
    Ran ran;
    while (auto line = setup.ReadLine(10s))
        ran.out += *line + "\n";
    ran.status = setup.WaitExit(10s);
    ran.err = setup.StandardError();
    return ran;
}

// The order matters: the optional is tested before it is read, and the exit code has a meaning
// only after WIFEXITED. A child that did not end in time therefore matches no code.
bool ExitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// The commands the usage names: the word after "velmora-setup" on each line.
std::set<std::string> UsageCommands(const std::string& usage) {
    std::set<std::string> commands;
    // The first character must be a letter, so "velmora-setup show" yields show while
    // "velmora-setup --version" yields nothing. The set folds repeated mentions into one.
    const std::regex line(R"(velmora-setup ([a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), line);
         it != std::sregex_iterator(); ++it)
        commands.insert((*it)[1]);
    return commands;
}

TEST(SetupToolUsage, HelpAndVersionAnswerOnStandardOutput) {
    const Ran help = RunSetupOutput({"--help"});
    EXPECT_TRUE(ExitedWith(help.status, 0)) << help.err;
    EXPECT_EQ(help.err, "");
    // Comparing whole sets makes a command that is added fail as well as one that is dropped, so
    // this list has to follow the usage text.
    EXPECT_EQ(UsageCommands(help.out), (std::set<std::string>{"install-path", "web-browser", "show",
                                                              "browser-hosts", "start"}))
        << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;

    const Ran version = RunSetupOutput({"--version"});
    EXPECT_TRUE(ExitedWith(version.status, 0)) << version.err;
    EXPECT_EQ(version.out, "velmora-setup " VELMORA_PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

TEST(SetupToolUsage, WrongUsageGoesToStandardErrorWithStatusTwo) {
    // In turn: no command, an unknown one, a missing argument, a surplus argument, and an option
    // followed by something extra. Standard output must stay empty in each case, so a caller
    // reading it never takes the usage for a result.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"no-such-command"}, {"install-path"}, {"show", "extra"}, {"--help", "x"}}) {
        const Ran ran = RunSetupOutput(args);
        EXPECT_TRUE(ExitedWith(ran.status, 2)) << ::testing::PrintToString(args);
        EXPECT_EQ(ran.out, "");
        EXPECT_NE(ran.err.find("usage: velmora-setup"), std::string::npos) << ran.err;
    }
}

TEST(SetupToolUsage, ManualPageDocumentsEveryCommandTheUsageNames) {
    std::ifstream in(VELMORA_SETUP_MANUAL);
    // An unreadable page ends the test here instead of showing up as every command missing.
    ASSERT_TRUE(in) << VELMORA_SETUP_MANUAL;
    std::stringstream text;
    text << in.rdbuf();
    // Each command is an item of its own: ".TP", then the command in bold, dashes escaped.
    std::string manual = std::regex_replace(text.str(), std::regex(R"(\\-)"), "-");
    const Ran help = RunSetupOutput({"--help"});
    for (const std::string& command : UsageCommands(help.out)) {
        // Accepts .B, .BI or .BR with an optional quote. The closing class demands a quote, blank
        // or line end after the command, so an item for a longer name beginning with "show" would
        // not pass for show.
        const std::regex item("\\.TP\n\\.B[IR]* \"?" + command + "[\" \n]");
        EXPECT_TRUE(std::regex_search(manual, item)) << "no item for " << command;
        EXPECT_NE(manual.find(".B velmora-setup " + command), std::string::npos)
            << "not in the synopsis: " << command;
    }
    for (const char* option : {"--help", "--version"})
        EXPECT_NE(manual.find(option), std::string::npos) << option;
}

} // namespace
