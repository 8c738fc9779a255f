/*
 * Feeds tables of inputs to ShellExecuteA and WinExec while a RecordingShell stands in as backend,
 * so nothing is really opened or started. Each test compares the returned code and the list of
 * recorded calls. The recorder is in force from its construction to its destruction, so it must
 * exist before the call under test, and nested ones give way in reverse order.
 */
#include "platform/Shell.h"
#include "support/RecordingShell.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<ShellCall>;

// "@" in a row stands for the test's temporary folder, which holds the file "doc.htm" and
// the folder "folder".
std::string Here(const std::string& text) {
    // Replaces every "@", wherever it stands, so a row's file and its expected targets must both
    // pass through here to stay comparable.
    std::string out;
    for (char c : text)
        out += c == '@' ? testenv::Root() : std::string(1, c);
    return out;
}

// An unset verb, file or directory is passed as a null pointer, which the table keeps apart from
// an empty string.
struct OpenRow {
    const char* name;
    std::optional<std::string> verb;
    std::optional<std::string> file;
    std::optional<std::string> directory;
    int expected;
    std::vector<std::string> opened; // targets the backend is asked to open
};

// The verb is compared whole and without regard to case: "OpEn" opens, "opener" is refused. A
// relative file is joined to the directory with a single slash, so "@" and "@/" lead to the same
// target, while absolute paths and addresses leave the directory out.
const OpenRow kOpenRows[] = {
    {"ExistingFile", "open", "@/doc.htm", {}, SHELL_EXECUTE_OK, {"@/doc.htm"}},
    {"ExistingFolder", "open", "@/folder", {}, SHELL_EXECUTE_OK, {"@/folder"}},
    {"NoVerbMeansOpen", {}, "@/doc.htm", {}, SHELL_EXECUTE_OK, {"@/doc.htm"}},
    {"EmptyVerbMeansOpen", "", "@/doc.htm", {}, SHELL_EXECUTE_OK, {"@/doc.htm"}},
    {"VerbIgnoresCase", "OpEn", "@/doc.htm", {}, SHELL_EXECUTE_OK, {"@/doc.htm"}},
    {"OtherVerbHasNoAssociation", "print", "@/doc.htm", {}, SE_ERR_NOASSOC, {}},
    {"LongerVerbHasNoAssociation", "opener", "@/doc.htm", {}, SE_ERR_NOASSOC, {}},
    {"MissingFileStartsNothing", "open", "@/no such/help.htm", {}, ERROR_FILE_NOT_FOUND, {}},
    {"HostWithoutSchemeIsAMissingPath", "open", "www.example.com", {}, ERROR_FILE_NOT_FOUND, {}},
    {"ShellSyntaxIsAMissingPath", "open", "x; touch pwned", {}, ERROR_FILE_NOT_FOUND, {}},
    {"EmptyFile", "open", "", {}, ERROR_FILE_NOT_FOUND, {}},
    {"NullFile", "open", {}, {}, ERROR_FILE_NOT_FOUND, {}},
    {"WebAddress",
     "open",
     "http://www.example.com/a?b=c d",
     {},
     SHELL_EXECUTE_OK,
     {"http://www.example.com/a?b=c d"}},
    {"MailAddress",
     "open",
     "MAILTO:me@example.com",
     {},
     SHELL_EXECUTE_OK,
     {"MAILTO:me@example.com"}},
    {"RelativePathJoinedToDirectory", "open", "doc.htm", "@", SHELL_EXECUTE_OK, {"@/doc.htm"}},
    {"DirectoryWithTrailingSlash", "open", "doc.htm", "@/", SHELL_EXECUTE_OK, {"@/doc.htm"}},
    {"RelativeMissingInDirectory", "open", "none.htm", "@", ERROR_FILE_NOT_FOUND, {}},
    {"AbsolutePathIgnoresDirectory",
     "open",
     "@/doc.htm",
     "/elsewhere",
     SHELL_EXECUTE_OK,
     {"@/doc.htm"}},
    {"AddressIgnoresDirectory",
     "open",
     "http://example.com/a b",
     "@",
     SHELL_EXECUTE_OK,
     {"http://example.com/a b"}},
};

class ShellExecuteRouting : public ::testing::TestWithParam<OpenRow> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no row is judged without
        // its file.
        ASSERT_TRUE(testenv::WriteFile(testenv::Root() + "/doc.htm", "<html></html>"));
        std::filesystem::create_directory(testenv::Root() + "/folder");
    }
    // Constructed with the fixture, hence already recording when the test body makes its call.
    RecordingShell shell;
};

TEST_P(ShellExecuteRouting, OpensOnlyAddressesAndExistingPaths) {
    const OpenRow& row = GetParam();
    // Named strings, because the pointers from c_str() must stay valid throughout the call; the
    // optional then decides between pointer and null.
    const std::string file = row.file ? Here(*row.file) : "";
    const std::string directory = row.directory ? Here(*row.directory) : "";
    const HINSTANCE result = ShellExecuteA(nullptr, row.verb ? row.verb->c_str() : nullptr,
                                           row.file ? file.c_str() : nullptr, nullptr,
                                           row.directory ? directory.c_str() : nullptr, SW_SHOW);
    EXPECT_EQ(ShellResult(result), row.expected);
    // A row without targets leaves this empty, so a refusal also proves that the backend was never
    // asked.
    Calls expected;
    for (const std::string& target : row.opened)
        expected.push_back(ShellCall::Open(Here(target), SW_SHOW));
    EXPECT_EQ(shell.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShellExecuteRouting, ::testing::ValuesIn(kOpenRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShellExecuteResult, IsTheBackendsAnswerAndComparesAsANumber) {
    RecordingShell shell;
    shell.openResult = SE_ERR_NOASSOC;
    const HINSTANCE refused =
        ShellExecuteA(nullptr, "open", "http://x.example", nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(ShellResult(refused), SE_ERR_NOASSOC);
    // By the Windows convention only values above 32 mean success. SE_ERR_NOASSOC is 31, so
    // callers that compare the handle as a number see a failure.
    EXPECT_FALSE(reinterpret_cast<std::uintptr_t>(refused) > 32);
    shell.openResult = SHELL_EXECUTE_OK;
    EXPECT_TRUE(reinterpret_cast<std::uintptr_t>(ShellExecuteA(nullptr, "open", "http://x.example",
                                                               nullptr, nullptr, SW_SHOW)) > 32);
    // The refused call is recorded too, and each show mode arrives as it was given.
    EXPECT_EQ(shell.calls, (Calls{ShellCall::Open("http://x.example", SW_SHOWNORMAL),
                                  ShellCall::Open("http://x.example", SW_SHOW)}));
}

struct ExecRow {
    const char* name;
    std::optional<std::string> line;
    UINT expected;
    std::vector<std::vector<std::string>> spawned;
};

// Blanks separate arguments, quotes hold them together and are dropped, and c\"d becomes c"d,
// while the backslashes of the program path stay. No shell is involved: $(rm -rf x) merely falls
// apart into $(rm, -rf and x). A null or blank line returns 0, but a quoted empty program name
// counts as a file not found.
const ExecRow kExecRows[] = {
    {"NullLine", {}, 0, {}},
    {"EmptyLine", "", 0, {}},
    {"BlankLine", " \t ", 0, {}},
    {"EmptyProgramName", "\"\" a", ERROR_FILE_NOT_FOUND, {}},
    {"ProgramAndArguments",
     "\"C:\\Program Files\\b.exe\" -nohome \"a b\" c\\\"d",
     WINEXEC_OK,
     {{"C:\\Program Files\\b.exe", "-nohome", "a b", "c\"d"}}},
    {"ShellSyntaxStaysInTheArguments",
     "/usr/bin/touch \"a;b\" $(rm -rf x) `id` &",
     WINEXEC_OK,
     {{"/usr/bin/touch", "a;b", "$(rm", "-rf", "x)", "`id`", "&"}}},
};

class WinExecSplitting : public ::testing::TestWithParam<ExecRow> {
protected:
    RecordingShell shell;
};

TEST_P(WinExecSplitting, StartsTheArgumentVectorOfTheLine) {
    const ExecRow& row = GetParam();
    EXPECT_EQ(WinExec(row.line ? row.line->c_str() : nullptr, SW_SHOW), row.expected);
    Calls expected;
    for (const auto& argv : row.spawned)
        expected.push_back(ShellCall::Spawn(argv, SW_SHOW));
    EXPECT_EQ(shell.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, WinExecSplitting, ::testing::ValuesIn(kExecRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaving the inner block destroys its recorder, which must put the outer one back. The outer list
// then holds only its own call, so the inner call did not reach it.
TEST(ShellBackendSetter, HandsBackThePreviousBackendForRestoring) {
    RecordingShell outer;
    {
        RecordingShell inner;
        WinExec("inner", SW_HIDE);
        EXPECT_EQ(inner.calls, Calls{ShellCall::Spawn({"inner"}, SW_HIDE)});
    }
    WinExec("outer", SW_SHOW);
    EXPECT_EQ(outer.calls, Calls{ShellCall::Spawn({"outer"}, SW_SHOW)});
}

} // namespace
