// The installer's helper: the web browser it registers for ".htm" pages is the one the
// address opener falls back to.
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
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string DefaultValue(const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char data[512] = {};
    DWORD size = sizeof data - 1;
    const LONG rc =
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

// Runs velmora-setup with PATH set to `path`; its exit status.
int RunSetup(const std::vector<std::string>& args, const std::string& path) {
    ChildProcess setup(VELMORA_SETUP_BINARY, args,
                       {{"XDG_CONFIG_HOME", testenv::ConfigDir()},
                        {"XDG_DATA_HOME", testenv::DataDir()},
                        {"HOME", testenv::Root() + "/home"},
                        {"PATH", path}});
    const std::optional<int> status = setup.WaitExit(10s);
    if (!status || !WIFEXITED(*status))
        return -1;
    return WEXITSTATUS(*status);
}

// A folder for PATH holding `name` with the given mode, or nothing when `name` is empty.
std::string PathWith(const std::string& name, fs::perms mode) {
    const std::string dir = testenv::Root() + "/bin";
    fs::create_directories(dir);
    if (!name.empty()) {
        testenv::WriteFile(dir + "/" + name, "#!/bin/sh\nexit 0\n");
        fs::permissions(dir + "/" + name, mode);
    }
    return dir;
}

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
    for (std::string& arg : args)
        if (arg == "%data%")
            arg = testenv::DataDir() + "/velmora";
    ASSERT_EQ(RunSetup(args, PathWith(row.inPath, row.mode)), 0);

    ASSERT_EQ(DefaultValue(".htm"), "htmlfile");
    EXPECT_EQ(DefaultValue("htmlfile\\shell\\open\\command"), row.command);

    // The opener's fallback now starts that browser with the address.
    RecordingShell shell;
    shell.openResult = SE_ERR_NOASSOC;
    EXPECT_EQ(CLinkStatic::OpenAddress("http://www.example.com/", SW_SHOW),
              static_cast<int>(WINEXEC_OK));
    const std::string program = row.command.substr(0, row.command.find(' '));
    ASSERT_EQ(shell.calls.size(), 2u);
    EXPECT_EQ(shell.calls[1], ShellCall::Spawn({program, "http://www.example.com/"}));
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupWebBrowser, ::testing::ValuesIn(kBrowserRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SetupToolTest, AssociationThatIsThereAlreadyIsKept) {
    ASSERT_TRUE(testreg::RegisterHtmCommand("/opt/mine \"%1\"", "minepage"));
    ASSERT_EQ(RunSetup({"web-browser"}, PathWith("x-www-browser", kExecutable)), 0);
    EXPECT_EQ(DefaultValue(".htm"), "minepage");
    EXPECT_EQ(DefaultValue("minepage\\shell\\open\\command"), "/opt/mine \"%1\"");
    EXPECT_EQ(DefaultValue("htmlfile\\shell\\open\\command"), "<no key>");
}

TEST(SetupToolTest, TypeWithoutAnOpenCommandGetsOne) {
    ASSERT_TRUE(testreg::SetText(HKEY_CLASSES_ROOT, ".htm", "webpage"));
    ASSERT_EQ(RunSetup({"web-browser"}, PathWith("", kExecutable)), 0);
    EXPECT_EQ(DefaultValue(".htm"), "webpage");
    EXPECT_EQ(DefaultValue("webpage\\shell\\open\\command"), "sensible-browser \"%1\"");
}

} // namespace
