// The address opener: the shell first, then the program registered for ".htm" with the
// address as exactly one argument; and the help page beside the executable.
#include "help/CLinkStatic.h"
#include "help/HelpPage.h"
#include "platform/CommandLine.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"
#include "support/CurrentDirectory.h"
#include "support/RecordingShell.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Has to arrive as the argument right after the program path; together with kDumpFileVariable it
// turns a start of this binary into a dump instead of a test run.
constexpr const char* kDumpMarker = "--velmora-argv-dump";
// Names the file the dump goes to. The real-start test sets it in its own environment and the
// started copy inherits it.
constexpr const char* kDumpFileVariable = "VELMORA_TEST_ARGV_OUT";

// Each NUL closes one part, so "a\0\0b\0" gives "a", "" and "b": empty arguments survive. Bytes
// after the last NUL are dropped, because nothing closed them.
std::vector<std::string> SplitNul(const std::string& bytes) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : bytes) {
        if (c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

// Reads until the stream ends instead of asking for the size first, since files under /proc report
// a size of zero. A file that cannot be opened gives an empty string.
std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Started as a registered browser by the real-start test below, this binary does nothing but
// write the argument vector it received (NUL-separated, as the kernel keeps it) and leave.
[[maybe_unused]] const bool g_dumpedArgv = [] {
    // This runs while globals are initialized, before main and so before any test starts. No argc
    // and argv are at hand there, hence the detour through /proc.
    const std::vector<std::string> argv = SplitNul(ReadAll("/proc/self/cmdline"));
    const char* out = std::getenv(kDumpFileVariable);
    // An ordinary test run leaves here and goes on to main. Marker and variable are both required,
    // so a variable left in the environment does not by itself stop the tests from running.
    if (argv.size() < 2 || argv[1] != kDumpMarker || !out)
        return false;
    std::string bytes;
    // The NUL after every argument, the last one included, is what lets SplitNul restore the same
    // list on the reading side.
    for (const std::string& arg : argv)
        bytes += arg + '\0';
    // The waiting test polls for the final name. Writing elsewhere and renaming makes that name
    // appear only with its whole content, so a half-written list is not read.
    const std::string temporary = std::string(out) + ".tmp";
    if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        std::rename(temporary.c_str(), out);
    }
    ::_exit(0);
}();

// Leaves out the "open" requests, for tests where it depends on the address whether the shell was
// asked before the program was started.
std::vector<ShellCall> Spawns(const std::vector<ShellCall>& calls) {
    std::vector<ShellCall> spawns;
    for (const ShellCall& call : calls)
        if (call.kind == ShellCall::Kind::Spawn)
            spawns.push_back(call);
    return spawns;
}

// readlink does not terminate what it writes, so the string is built from the returned length. A
// failed call gives an empty string, which the real-start test checks for.
std::string SelfPath() {
    char path[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// --- Registered commands ----------------------------------------------------------------

struct CommandRow {
    // Becomes the suffix of the generated test's name, so within a table each must be unique and
    // made of letters, digits or underscores.
    const char* name;
    std::string registered;             // the ".htm" type's open command
    std::vector<std::string> argvStart; // what the started program gets before the address
};

// The command is cut at the placeholder and the address is appended as a new argument. Thus
// -nohome disappears from the first row, where it follows "%1", but stays in NoPlaceholder. In
// "--url=%1" the cut leaves "--url=" as an argument of its own, with the address as the next one
// rather than glued to it.
const CommandRow kCommandRows[] = {
    {"QuotedPlaceholderFollowedByMoreText",
     "\"/opt/web/browser\" -new \"%1\" -nohome",
     {"/opt/web/browser", "-new"}},
    {"QuotedPlaceholderAlone", "\"/opt/My Browser/run\" \"%1\"", {"/opt/My Browser/run"}},
    {"UnquotedPlaceholder", "/opt/web/browser -url %1 -x", {"/opt/web/browser", "-url"}},
    {"UnquotedPlaceholderGluedToAnOption",
     "/opt/web/browser --url=%1",
     {"/opt/web/browser", "--url="}},
    {"NoPlaceholder", "/opt/web/browser -nohome", {"/opt/web/browser", "-nohome"}},
    {"ProgramOnly", "browser", {"browser"}},
};

class OpenAddressCommand : public ::testing::TestWithParam<CommandRow> {
protected:
    // gtest builds a fresh fixture for every row, so the recorded calls begin empty and the lists
    // below can be compared whole.
    RecordingShell shell;
};

TEST_P(OpenAddressCommand, StartsTheRegisteredProgramWithTheAddressLast) {
    ASSERT_TRUE(testreg::RegisterHtmCommand(GetParam().registered));
    // The refusal is what leads to the registered program; had the shell accepted the address,
    // nothing would be spawned.
    shell.openResult = SE_ERR_NOASSOC;
    const std::string address = "http://ads.example/pop?a=1&b=2";

    EXPECT_EQ(CLinkStatic::OpenAddress(address.c_str(), SW_SHOW), static_cast<int>(WINEXEC_OK));

    std::vector<std::string> argv = GetParam().argvStart;
    argv.push_back(address);
    // Comparing the complete list checks the order as well, and that the shell is asked once and
    // one program is started.
    EXPECT_EQ(shell.calls,
              (std::vector<ShellCall>{ShellCall::Open(address), ShellCall::Spawn(argv)}));
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenAddressCommand, ::testing::ValuesIn(kCommandRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Addresses that a command interpreter or a careless quoting would take apart ---------

struct AddressRow {
    const char* name;
    std::string address;
};

// Each row must survive being quoted into one command line and split again. In the backslash rows
// the C++ escapes hide the real text: BackslashesBeforeQuote is three backslashes and a quote
// between a and b. In double-byte code pages 0x81 is a lead byte and 0x5C, the backslash, can be
// its second half. Code that steps over such pairs would miss that backslash, or let the final
// 0x81 swallow the closing quote.
const AddressRow kAddressRows[] = {
    {"Blanks", "/home/me/My Documents/ad page.htm"},
    {"DoubleQuotes", "say \"hi\" there"},
    {"BackslashBeforeQuote", "a\\\"b"},
    {"BackslashesBeforeQuote", "a\\\\\\\"b"},
    {"TrailingBackslashes", "C:\\path with blank\\\\"},
    {"LeadingDash", "-remote openURL(evil)"},
    {"LeadingDashAlone", "--help"},
    {"Semicolon", "x; touch pwned"},
    {"CommandSubstitution", "$(touch pwned)"},
    {"Backticks", "`touch pwned`"},
    {"Redirections", "a > out < in | tee x && y || z &"},
    {"SingleQuotes", "it's 'quoted'"},
    {"Tabs", "a\tb\t"},
    {"OnlyBlanks", "   "},
    {"Chinese", "http://例子.测试/广告 页"},
    {"LeadByteBeforeBackslashQuote", "\x81\x5C\"tail"},
    {"LeadByteAtTheEnd", "end\x81"},
};

class OpenAddressArgument : public ::testing::TestWithParam<AddressRow> {
protected:
    RecordingShell shell;
};

TEST_P(OpenAddressArgument, ReachesTheProgramAsExactlyOneArgument) {
    ASSERT_TRUE(testreg::RegisterHtmCommand("\"/opt/web/browser\" \"%1\""));
    // Neither a scheme nor an existing file: the shell finds nothing to open.
    shell.openResult = ERROR_FILE_NOT_FOUND;
    EXPECT_EQ(CLinkStatic::OpenAddress(GetParam().address.c_str(), SW_SHOW),
              static_cast<int>(WINEXEC_OK));
    // Only the spawns are compared, because the rows differ in whether the shell is asked at all:
    // one has a scheme, others begin with a dash.
    EXPECT_EQ(Spawns(shell.calls),
              std::vector<ShellCall>{ShellCall::Spawn({"/opt/web/browser", GetParam().address})});
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenAddressArgument, ::testing::ValuesIn(kAddressRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The shell's answer decides ------------------------------------------------------------

TEST(OpenAddress, AddressTheShellOpensStartsNothingElse) {
    RecordingShell shell;
    // A usable program is registered on purpose. Without it, the lack of a spawn would prove
    // nothing about the shell's success ending the matter.
    ASSERT_TRUE(testreg::RegisterHtmCommand("/opt/web/browser \"%1\""));
    EXPECT_EQ(CLinkStatic::OpenAddress("http://ads.example/", SW_SHOW), SHELL_EXECUTE_OK);
    EXPECT_EQ(shell.calls, std::vector<ShellCall>{ShellCall::Open("http://ads.example/")});
}

// Nothing to start: the address must never be started as a program of its own.
struct NoFallbackRow {
    const char* name;
    // False leaves ".htm" itself unregistered, so there is no type name from which to reach an
    // open command.
    bool htmKey;
    std::optional<std::string> command; // the open command's default value; none: no key
};

// The rows break the chain one link further each time: no type, no command key, no default value,
// only blanks. In the last two the command exists, but once the placeholder and what follows it
// are gone, no program name is left.
const NoFallbackRow kNoFallbackRows[] = {
    {"NoHtmKey", false, std::nullopt},
    {"HtmKeyWithoutOpenCommand", true, std::nullopt},
    {"OpenCommandWithoutDefaultValue", true, std::string()},
    {"OpenCommandOfBlanks", true, std::string(" \t ")},
    {"QuotedPlaceholderOnly", true, std::string("\"%1\" --more")},
    {"PlainPlaceholderOnly", true, std::string("  %1")},
};

class OpenAddressWithoutAssociation : public ::testing::TestWithParam<NoFallbackRow> {};

TEST_P(OpenAddressWithoutAssociation, ReturnsTheShellsResultAndStartsNothing) {
    RecordingShell shell;
    shell.openResult = SE_ERR_NOASSOC;
    if (GetParam().htmKey) {
        // The default value of ".htm" names the type, and the open command is then looked up under
        // that type's key, here htmlfile.
        ASSERT_TRUE(testreg::SetText(HKEY_CLASSES_ROOT, ".htm", "htmlfile"));
    }
    // An empty string in the row does not mean an empty default value. It creates the command key
    // with nothing but a named value, whose text would start a browser if it were mistaken for the
    // default. With no string at all the key is not created.
    if (const auto& command = GetParam().command; command && command->empty()) {
        ASSERT_TRUE(testreg::SetText(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command",
                                     "/opt/web/browser %1", "NotTheDefault"));
    } else if (command) {
        ASSERT_TRUE(
            testreg::SetText(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", *command));
    }
    // With nothing to start, the caller gets the shell's own refusal back, not a code made up by
    // the fallback.
    EXPECT_EQ(CLinkStatic::OpenAddress("http://ads.example/", SW_SHOW), SE_ERR_NOASSOC);
    EXPECT_EQ(shell.calls, std::vector<ShellCall>{ShellCall::Open("http://ads.example/")});
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenAddressWithoutAssociation, ::testing::ValuesIn(kNoFallbackRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenAddress, MissingFileFallsBackToTheRegisteredProgram) {
    RecordingShell shell;
    shell.openResult = ERROR_FILE_NOT_FOUND;
    ASSERT_TRUE(testreg::RegisterHtmCommand("/opt/web/browser %1"));
    // Neither the folder nor the file is created. The blank in the path also shows that an
    // unquoted %1 still yields a single argument.
    const std::string missing = testenv::Root() + "/no such/help.htm";
    EXPECT_EQ(CLinkStatic::OpenAddress(missing.c_str(), SW_SHOW), static_cast<int>(WINEXEC_OK));
    EXPECT_EQ(Spawns(shell.calls),
              std::vector<ShellCall>{ShellCall::Spawn({"/opt/web/browser", missing})});
}

TEST(OpenAddress, FailedStartReturnsTheStartsError) {
    RecordingShell shell;
    shell.openResult = SE_ERR_NOASSOC;
    // The two steps fail with different codes, so the expected value tells which one was handed
    // back: the later failure, not the shell's SE_ERR_NOASSOC.
    shell.spawnResult = ERROR_FILE_NOT_FOUND;
    ASSERT_TRUE(testreg::RegisterHtmCommand("/opt/none \"%1\""));
    EXPECT_EQ(CLinkStatic::OpenAddress("http://a/", SW_SHOW), ERROR_FILE_NOT_FOUND);
}

// --- Addresses without a scheme ------------------------------------------------------------

// What the user typed, and what the shell is then asked to open. A path that exists is opened
// as it is; one that names nothing, an option or a blank is never turned into a web address.
struct SchemelessRow {
    const char* name;
    std::string address;
    std::vector<std::string> opened; // the shell's "open" calls, in order
};

// "localhost:8080/ad" shows that a colon alone does not make a scheme, while "MailTo:" counts as
// one in any case and without slashes. ExistingRelativePath holds only because the test writes
// page.htm into the current directory; otherwise the name would look like a host.
const SchemelessRow kSchemelessRows[] = {
    {"HostName", "www.example.com", {"http://www.example.com"}},
    {"HostAndPage", "example.com/popup.htm", {"http://example.com/popup.htm"}},
    {"HostWithPort", "localhost:8080/ad", {"http://localhost:8080/ad"}},
    {"ExistingRelativePath", "page.htm", {"page.htm"}},
    {"MissingAbsolutePath", "/no/such/page.htm", {}},
    {"MissingDotPath", "./gone.htm", {}},
    {"LeadingDash", "-remote", {}},
    {"Blank", "www.a.example b", {}},
    {"WithScheme", "https://www.example.com", {"https://www.example.com"}},
    {"Mail", "MailTo:me@example.com", {"MailTo:me@example.com"}},
};

class OpenAddressWithoutScheme : public ::testing::TestWithParam<SchemelessRow> {};

TEST_P(OpenAddressWithoutScheme, OpensAWebAddressOnlyWhereTheUserMeantOne) {
    const std::string work = testenv::Root() + "/work";
    fs::create_directories(work);
    ASSERT_TRUE(testenv::WriteFile(work + "/page.htm", "<html></html>"));
    // Must come before the call under test, since "page.htm" and "./gone.htm" are looked up
    // relative to the current directory.
    CurrentDirectory cd(work);
    RecordingShell shell;

    // The result is ignored because only the requests matter here. This test registers no ".htm"
    // command, so an empty list means neither an open nor a spawn.
    CLinkStatic::OpenAddress(GetParam().address.c_str(), SW_SHOW);

    std::vector<ShellCall> expected;
    for (const std::string& target : GetParam().opened)
        expected.push_back(ShellCall::Open(target));
    EXPECT_EQ(shell.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenAddressWithoutScheme, ::testing::ValuesIn(kSchemelessRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenAddress, WebAddressTheShellCannotOpenGoesToTheRegisteredBrowserAsTyped) {
    RecordingShell shell;
    shell.openResult = SE_ERR_NOASSOC;
    ASSERT_TRUE(testreg::RegisterHtmCommand("x-www-browser \"%1\""));
    EXPECT_EQ(CLinkStatic::OpenAddress("www.example.com", SW_SHOW), static_cast<int>(WINEXEC_OK));
    EXPECT_EQ(shell.calls,
              (std::vector<ShellCall>{ShellCall::Open("http://www.example.com"),
                                      ShellCall::Spawn({"x-www-browser", "www.example.com"})}));
}

// --- The 520-byte command line ---------------------------------------------------------------

// "/opt/b" + blank + quoted address: the line holds address length + 9 bytes. The
// addresses have a scheme, so the shell's opener is asked first and refuses.
struct LengthRow {
    const char* name;
    std::size_t addressLength;
    bool started;
};

// The terminating NUL takes one of the 520 bytes. An address of 510 bytes makes a line of 519,
// which just fits; 511 makes 520 and leaves no room for the NUL.
const LengthRow kLengthRows[] = {
    {"LineOf519BytesFits", 510, true},
    {"LineOf520BytesWouldBeCut", 511, false},
    {"FarTooLong", 4000, false},
};

class OpenAddressLength : public ::testing::TestWithParam<LengthRow> {};

TEST_P(OpenAddressLength, StartsOnlyALineThatFitsWhole) {
    RecordingShell shell;
    shell.openResult = SE_ERR_NOASSOC;
    ASSERT_TRUE(testreg::RegisterHtmCommand("/opt/b"));
    const std::string address = "http://" + std::string(GetParam().addressLength - 7, 'a');
    // Guards the rows' arithmetic: 7 bytes for "/opt/b " and 2 for the quotes. Should the quoting
    // of a plain address ever change, this fails instead of silently moving the boundary away from
    // the tested lengths.
    ASSERT_EQ(std::string("/opt/b ").size() + CommandLine::QuoteArgument(address).size(),
              GetParam().addressLength + 9);

    const int result = CLinkStatic::OpenAddress(address.c_str(), SW_SHOW);

    if (GetParam().started) {
        EXPECT_EQ(result, static_cast<int>(WINEXEC_OK));
        // Fatal on purpose, as calls[1] below may only be read when both the open and the spawn
        // were recorded.
        ASSERT_EQ(shell.calls.size(), 2u);
        EXPECT_EQ(shell.calls[1], ShellCall::Spawn({"/opt/b", address}));
    } else {
        // A line that does not fit is not cut short: nothing is started and the shell's refusal is
        // returned.
        EXPECT_EQ(result, SE_ERR_NOASSOC);
        EXPECT_EQ(shell.calls, std::vector<ShellCall>{ShellCall::Open(address)});
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenAddressLength, ::testing::ValuesIn(kLengthRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenAddress, EscapesThatGrowTheLinePastTheLimitStartNothing) {
    RecordingShell shell;
    shell.openResult = SE_ERR_NOASSOC;
    ASSERT_TRUE(testreg::RegisterHtmCommand("/opt/b"));
    // 499 bytes would fit as they stand (508), but every quote costs a backslash: 754.
    std::string address = "http://";
    // Each round adds two bytes, one of them a quote: 7 + 246 * 2 = 499 bytes with 246 quotes, so
    // the escaped line is 508 + 246 bytes long.
    for (int i = 0; i < 246; ++i)
        address += "a\"";
    EXPECT_EQ(CLinkStatic::OpenAddress(address.c_str(), SW_SHOW), SE_ERR_NOASSOC);
    // The one call is the shell's refused open.
    EXPECT_EQ(shell.calls.size(), 1u);
}

// --- ReadDefaultValue ----------------------------------------------------------------------

TEST(ReadDefaultValue, CopiesTheDefaultValueOfAKey) {
    ASSERT_TRUE(testreg::SetText(HKEY_CLASSES_ROOT, ".htm", "htmlfile"));
    char value[520] = "unchanged";
    // The key was written as ".htm" and is read as ".HTM": key names are matched without regard to
    // case.
    EXPECT_EQ(CLinkStatic::ReadDefaultValue(HKEY_CLASSES_ROOT, ".HTM", value), ERROR_SUCCESS);
    EXPECT_STREQ(value, "htmlfile");
}

TEST(ReadDefaultValue, LeavesTheBufferAloneWhenTheKeyIsMissing) {
    // The seed text makes a write visible; a buffer that began empty could not be told from one
    // that was cleared.
    char value[520] = "unchanged";
    EXPECT_NE(CLinkStatic::ReadDefaultValue(HKEY_CLASSES_ROOT, ".htm", value), ERROR_SUCCESS);
    EXPECT_STREQ(value, "unchanged");
}

TEST(ReadDefaultValue, KeyWithoutADefaultValueReadsAsEmptyText) {
    // The key exists but holds only a named value. That counts as success with empty text, unlike
    // a missing key, which is an error and leaves the buffer as it was.
    ASSERT_TRUE(testreg::SetText(HKEY_CLASSES_ROOT, ".htm", "x", "NotTheDefault"));
    char value[520] = "unchanged";
    EXPECT_EQ(CLinkStatic::ReadDefaultValue(HKEY_CLASSES_ROOT, ".htm", value), ERROR_SUCCESS);
    EXPECT_STREQ(value, "");
}

TEST(ReadDefaultValue, ValueLongerThanItsBufferIsAnError) {
    // 300 bytes would fit into the caller's 520, yet the read must fail, so the limit that counts
    // is a smaller one than this array. The value is not handed over in part either.
    ASSERT_TRUE(testreg::SetText(HKEY_CLASSES_ROOT, ".htm", std::string(300, 'x')));
    char value[520] = "unchanged";
    EXPECT_NE(CLinkStatic::ReadDefaultValue(HKEY_CLASSES_ROOT, ".htm", value), ERROR_SUCCESS);
    EXPECT_STREQ(value, "unchanged");
}

// --- For real: a started program and its argument vector ------------------------------------

TEST(OpenAddressForReal, StartedProgramGetsTheAddressAsOneArgumentAndNothingRuns) {
    const std::string self = SelfPath();
    ASSERT_FALSE(self.empty());
    const std::string work = testenv::Root() + "/work";
    fs::create_directories(work);
    // Stray commands from the address would create their files in the current directory, so the
    // test moves into an empty one. The dump file stays outside it, or the emptiness check at the
    // end would fail.
    CurrentDirectory cd(work);
    const std::string out = testenv::Root() + "/argv";
    // Has to be set before the start, because a child receives its environment at that moment.
    testenv::SetEnv(kDumpFileVariable, out);
    // The program path is quoted in case it contains blanks. The marker comes next so that the
    // started copy finds it as argv[1], and --after must vanish as text behind the placeholder.
    ASSERT_TRUE(testreg::RegisterHtmCommand(CommandLine::QuoteArgument(self) + " " + kDumpMarker +
                                            " \"%1\" --after"));
    // Not a scheme and no such file: the shell refuses without asking an opener.
    const std::string address =
        "-x \"a b\" c\\\\\" ;touch pwned1; $(touch pwned2) `touch pwned3` > pwned4 | 中文";

    // No RecordingShell exists in this test, so a process is really started. Success only says
    // that it started, hence the wait for its file below.
    EXPECT_EQ(CLinkStatic::OpenAddress(address.c_str(), SW_SHOW), static_cast<int>(WINEXEC_OK));

    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(out) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(out)) << "the registered program never ran";
    // Exactly three arguments: had the blanks, quotes or backslashes in the address been misread,
    // there would be more of them or the last would differ.
    EXPECT_EQ(SplitNul(ReadAll(out.c_str())),
              (std::vector<std::string>{self, kDumpMarker, address}));
    EXPECT_TRUE(fs::is_empty(work)) << "something else was started";
}

// --- Help ------------------------------------------------------------------------------------

TEST(HelpPage, OpensHelpBesideTheExecutableWhateverTheCurrentDirectory) {
    const std::string self = SelfPath();
    // The + 1 keeps the slash, so "/a/b/tests" becomes "/a/b/help.htm".
    const std::string expected = self.substr(0, self.rfind('/') + 1) + "help.htm";
    fs::create_directories(testenv::Root() + "/elsewhere");
    CurrentDirectory cd(testenv::Root() + "/elsewhere");
    // A help page looked up by its bare name would find this one in the current directory.
    ASSERT_TRUE(testenv::WriteFile(testenv::Root() + "/elsewhere/help.htm", "decoy"));
    RecordingShell shell;
    shell.openResult = SE_ERR_NOASSOC;
    ASSERT_TRUE(testreg::RegisterHtmCommand("/opt/web/browser \"%1\""));

    HelpPage::Open();

    // Stops the test before back(), which is undefined on an empty list.
    ASSERT_FALSE(shell.calls.empty());
    const ShellCall& last = shell.calls.back();
    // Opened directly when it exists there, else through the fallback; either way that path.
    EXPECT_EQ(last.args.back(), expected);
}

} // namespace
