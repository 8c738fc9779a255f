/*
 * Checks how the allowed-list file is read, saved and changed in place, by putting real bytes at
 * one path and comparing the lines or bytes that come back. Table rows feed shared test bodies,
 * while single tests cover locks, modes, leftovers and writers running side by side. Lists passed
 * to a reader are often filled with kUntouched first, so that a refused read shows as unchanged
 * lines. Steps that could hang, or that need a limit or process of their own, run in forked
 * children which answer by exit status, because a failure recorded inside a child would stay
 * there. Rows that arrange nothing need a start without a list file.
 */
#include "settings/AllowedListFile.h"

#include "platform/CFile.h"

#include "support/ChildHoldingDirectory.h"
#include "support/ChildHoldingFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

// Worked out on each call, not kept in a constant, so that the table rows, which are built outside
// the tests, can name the file without fixing the folder early.
std::string ListPath() {
    return testenv::InstallDir() + "/WhiteList.txt";
}

// Turns lines into std::string so that gtest can compare and print them. Bytes count exactly here:
// the row with NUL bytes needs str() to carry what follows a NUL.
std::vector<std::string> Strings(const std::vector<CString>& lines) {
    std::vector<std::string> out;
    for (const CString& line : lines)
        out.push_back(line.str());
    return out;
}

// Counts from 1, so Numbered(99) is exactly the beginning of Numbered(150). The limit tests use
// this to name the lines that must come back from a longer file.
std::vector<std::string> Numbered(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("www.site" + std::to_string(i) + ".example");
    return lines;
}

// Puts `end` after the last line too: {"a", "b"} with CR LF gives "a\r\nb\r\n", and no lines give
// an empty text. This is the form a save is expected to write.
std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// Neither text occurs in a file written by these tests, so finding both afterwards means that the
// reader neither cleared, replaced nor extended the list.
const std::vector<CString> kUntouched = {CString("kept one"), CString("kept two")};

// One file content with the outcome of reading it. `lines` counts only when `opens` is true; a
// refused read is compared with kUntouched instead.
struct ReadRow {
    std::string name;
    // An empty string here is still a file, of zero length, and must open, while nullopt must not.
    std::optional<std::string> content; // no content: no file at all
    bool opens;
    std::vector<std::string> lines;
};

// gtest finds this by its name and the argument's type. Without it a failure would show the row as
// a dump of its bytes.
void PrintTo(const ReadRow& row, std::ostream* os) {
    *os << row.name;
}

class AllowedListRead : public ::testing::TestWithParam<ReadRow> {};

TEST_P(AllowedListRead, LoadsWhatTheFileHolds) {
    const ReadRow& row = GetParam();
    if (row.content) {
        ASSERT_TRUE(testenv::WriteFile(ListPath(), *row.content));
    }
    // Filled beforehand for the successful rows as well: a read has to replace the old lines. Two
    // lines in the file must give two entries, not four.
    std::vector<CString> lines = kUntouched;
    EXPECT_EQ(AllowedListFile::Read(ListPath().c_str(), lines), row.opens);
    EXPECT_EQ(Strings(lines), row.opens ? row.lines : Strings(kUntouched));
}

// A function because several rows are computed. In EmptyLines the text "\r\na\r\n\r\n\nb\r\n"
// gives five lines, "", "a", "", "", "b": the end of the last line does not begin a sixth. The `s`
// suffix in NulBytes keeps the bytes after the first NUL, where a plain literal would be cut. The
// invalid CP936 rows expect the same bytes back, so a line must be split without decoding it.
std::vector<ReadRow> ReadRows() {
    // Long enough to outgrow a line buffer of ordinary fixed size; the short lines around it show
    // that the reader neither splits it nor loses its place.
    const std::string longLine(100000, 'w');
    return {
        {"MissingFile", std::nullopt, false, {}},
        {"EmptyFile", "", true, {}},
        {"CrLf", "a.example\r\nb.example\r\n", true, {"a.example", "b.example"}},
        {"LfOnly", "a.example\nb.example\n", true, {"a.example", "b.example"}},
        {"LastLineWithoutEnd", "a.example\r\nb.example", true, {"a.example", "b.example"}},
        {"EmptyLines", "\r\na\r\n\r\n\nb\r\n", true, {"", "a", "", "", "b"}},
        {"Exactly99Lines", Joined(Numbered(99), "\r\n"), true, Numbered(99)},
        {"Lines150GiveFirst99", Joined(Numbered(150), "\r\n"), true, Numbered(99)},
        {"Line100000Bytes", "x\r\n" + longLine + "\r\ny\r\n", true, {"x", longLine, "y"}},
        {"NulBytes", "a\0b\r\n\0\r\n"s, true, {"a\0b"s, "\0"s}},
        {"InvalidCp936Bytes",
         "\x81\r\n\xff\xfe\x80\r\n\xb2\xe2\xca\xd4\r\n",
         true,
         {"\x81", "\xff\xfe\x80", "\xb2\xe2\xca\xd4"}},
    };
}

// The name becomes part of the test's name, so it must be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, AllowedListRead, ::testing::ValuesIn(ReadRows()),
                         [](const auto& info) { return info.param.name; });

// The holder lives in this same process, so the refusal must work between two openers here and not
// just between programs.
TEST(AllowedListFileTest, FileHeldByAnotherOpenerLeavesTheListUntouched) {
    ASSERT_TRUE(testenv::WriteFile(ListPath(), "a.example\r\n"));
    CFile holder;
    ASSERT_TRUE(holder.Open(ListPath().c_str(), CFile::modeReadWrite | CFile::shareExclusive));
    std::vector<CString> lines = kUntouched;
    EXPECT_FALSE(AllowedListFile::Read(ListPath().c_str(), lines));
    EXPECT_EQ(Strings(lines), Strings(kUntouched));
    // Once the holder has closed, the same call succeeds and replaces the two old lines, which
    // shows that the hold alone caused the refusal.
    holder.Close();
    EXPECT_TRUE(AllowedListFile::Read(ListPath().c_str(), lines));
    EXPECT_EQ(Strings(lines), std::vector<std::string>{"a.example"});
}

// The path exists but holds no lines. The read has to report failure, not an empty list, or a
// caller could take the list for cleared.
TEST(AllowedListFileTest, DirectoryInPlaceOfTheFileLeavesTheListUntouched) {
    std::filesystem::create_directory(ListPath());
    std::vector<CString> lines = kUntouched;
    EXPECT_FALSE(AllowedListFile::Read(ListPath().c_str(), lines));
    EXPECT_EQ(Strings(lines), Strings(kUntouched));
}

TEST(AllowedListFileTest, SaveWritesCrLfAndLoadsBackTheSameEntries) {
    // LF-only lines from another editor come back with CR LF after a save.
    ASSERT_TRUE(testenv::WriteFile(ListPath(), "old.example\nstale.example\nthird\n"));
    // Awkward entries on purpose: blanks in the middle and at the end, bytes outside ASCII, and an
    // entry with a CR of its own.
    const std::vector<CString> saved = {CString("a.example"), CString(""),
                                        CString("\xd6\xd0\xce\xc4.example"),
                                        CString("ends in cr\r"), CString("")};
    ASSERT_TRUE(AllowedListFile::Write(ListPath().c_str(), saved));
    // "ends in cr\r" is written with two CRs before the LF. The reader takes off one of them, so
    // the entry keeps its own. The last blank entry is the final bare CR LF and must load as a
    // line.
    EXPECT_EQ(testenv::ReadFile(ListPath()),
              "a.example\r\n\r\n\xd6\xd0\xce\xc4.example\r\nends in cr\r\r\n\r\n");
    std::vector<CString> loaded;
    ASSERT_TRUE(AllowedListFile::Read(ListPath().c_str(), loaded));
    EXPECT_EQ(Strings(loaded), Strings(saved));
}

// The limit of 99 belongs to reading. A save writes all 120 entries, so the last 21 are on disk
// although a later read does not show them.
TEST(AllowedListFileTest, SaveKeepsMoreThan99EntriesAndLoadShows99) {
    std::vector<CString> saved;
    for (const std::string& line : Numbered(120))
        saved.emplace_back(line);
    ASSERT_TRUE(AllowedListFile::Write(ListPath().c_str(), saved));
    EXPECT_EQ(testenv::ReadFile(ListPath()), Joined(Numbered(120), "\r\n"));
    std::vector<CString> loaded;
    ASSERT_TRUE(AllowedListFile::Read(ListPath().c_str(), loaded));
    EXPECT_EQ(Strings(loaded), Numbered(99));
}

TEST(AllowedListFileTest, EmptyListSavesAZeroLengthFile) {
    ASSERT_TRUE(testenv::WriteFile(ListPath(), "a.example\r\n"));
    // Saving nothing empties the file but does not remove it, so a later read succeeds with no
    // lines where a missing file would make it fail.
    ASSERT_TRUE(AllowedListFile::Write(ListPath().c_str(), {}));
    EXPECT_TRUE(testenv::Exists(ListPath()));
    EXPECT_EQ(std::filesystem::file_size(ListPath()), 0u);
    // Starts with two lines, so that empty() proves the read cleared them.
    std::vector<CString> loaded = kUntouched;
    EXPECT_TRUE(AllowedListFile::Read(ListPath().c_str(), loaded));
    EXPECT_TRUE(loaded.empty());
}

struct FailedSaveRow {
    const char* name;
    // Begins with a slash because it is joined directly to the folder's path.
    const char* path; // below the install folder
};

void PrintTo(const FailedSaveRow& row, std::ostream* os) {
    *os << row.name;
}

class AllowedListFailedSave : public ::testing::TestWithParam<FailedSaveRow> {};

// The plain file is made for both rows, though only ParentIsAFile goes through it. Its content is
// compared at the end to show that the failed save did not put a folder or a list in its place.
TEST_P(AllowedListFailedSave, ReportsFailureAndCreatesNothing) {
    ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/plain-file", "not a folder"));
    std::string path = testenv::InstallDir() + GetParam().path;
    EXPECT_FALSE(AllowedListFile::Write(path.c_str(), {CString("a.example")}));
    EXPECT_FALSE(testenv::Exists(path));
    EXPECT_EQ(testenv::ReadFile(testenv::InstallDir() + "/plain-file"), "not a folder");
}

// In the first row the parent is absent, and a save does not create it. In the second the parent
// exists but cannot contain anything.
const FailedSaveRow kFailedSaveRows[] = {
    {"FolderMissing", "/no-such-folder/WhiteList.txt"},
    {"ParentIsAFile", "/plain-file/WhiteList.txt"},
};

INSTANTIATE_TEST_SUITE_P(Paths, AllowedListFailedSave, ::testing::ValuesIn(kFailedSaveRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoadRow {
    std::string name;
    // A plain function pointer, so the lambdas in the table cannot capture. The result tells
    // whether the setup worked, and the test stops if it did not.
    bool (*arrange)(); // puts something (or nothing) at ListPath()
    AllowedListFile::ReadResult expected;
};

void PrintTo(const LoadRow& row, std::ostream* os) {
    *os << row.name;
}

class AllowedListLoad : public ::testing::TestWithParam<LoadRow> {};

TEST_P(AllowedListLoad, TellsAMissingFileFromAnUnreadableOne) {
    ASSERT_TRUE(GetParam().arrange());
    // In a child with an alarm: a load that waits on a FIFO fails instead of hanging.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(10);
        std::vector<CString> lines = kUntouched;
        // The child uses no EXPECT: its outcome has to travel back in the exit status.
        const AllowedListFile::ReadResult result = AllowedListFile::Load(ListPath().c_str(), lines);
        // The status packs two answers. The tens give the result: 1 for Loaded, 2 for Missing, 3
        // for Unreadable. The units are 1 when the list was left alone. A directory that is
        // refused without touching the list gives 30 + 1 = 31.
        const bool untouched = Strings(lines) == Strings(kUntouched);
        if (result == AllowedListFile::ReadResult::Loaded)
            ::_exit(untouched ? 11 : 10);
        ::_exit((result == AllowedListFile::ReadResult::Missing ? 20 : 30) + (untouched ? 1 : 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The alarm's signal ends a waiting child, which then counts as not exited.
    ASSERT_TRUE(WIFEXITED(status)) << "the load blocked";
    // One status is right for each result: 10 means loaded with the list replaced, while 21 and 31
    // mean the list was kept. A status of 11, 20 or 30 therefore fails even though the result
    // itself was right.
    const int expected = GetParam().expected == AllowedListFile::ReadResult::Loaded    ? 10
                         : GetParam().expected == AllowedListFile::ReadResult::Missing ? 21
                                                                                       : 31;
    EXPECT_EQ(WEXITSTATUS(status), expected);
}

// A missing parent folder counts as Missing, just as a missing file does; that row's remove()
// works only while the install folder is empty. The FIFO rows catch an open that waits for a
// writer. The device row catches a reader that goes by the open alone, since /dev/zero has no end
// and no line ends.
const LoadRow kLoadRows[] = {
    {"Readable", [] { return testenv::WriteFile(ListPath(), "a.example\r\n"); },
     AllowedListFile::ReadResult::Loaded},
    {"Missing", [] { return true; }, AllowedListFile::ReadResult::Missing},
    {"FolderMissing", [] { return std::filesystem::remove(testenv::InstallDir()); },
     AllowedListFile::ReadResult::Missing},
    {"Directory", [] { return std::filesystem::create_directory(ListPath()); },
     AllowedListFile::ReadResult::Unreadable},
    {"Fifo", [] { return ::mkfifo(ListPath().c_str(), 0600) == 0; },
     AllowedListFile::ReadResult::Unreadable},
    {"LinkToAFifo",
     [] {
         // The FIFO lies outside the install folder, leaving just a link at the list's path. The
         // type that matters is the one the link leads to.
         const std::string fifo = testenv::Root() + "/fifo";
         return ::mkfifo(fifo.c_str(), 0600) == 0 &&
                ::symlink(fifo.c_str(), ListPath().c_str()) == 0;
     },
     AllowedListFile::ReadResult::Unreadable},
    {"Device", [] { return ::symlink("/dev/zero", ListPath().c_str()) == 0; },
     AllowedListFile::ReadResult::Unreadable},
};

INSTANTIATE_TEST_SUITE_P(Files, AllowedListLoad, ::testing::ValuesIn(kLoadRows),
                         [](const auto& info) { return info.param.name; });

// A held file exists, so it must come back as Unreadable and not Missing; a caller that mixed the
// two up might start a new list over it.
TEST(AllowedListFileTest, LoadOfAFileHeldByAnotherProgramIsUnreadable) {
    ASSERT_TRUE(testenv::WriteFile(ListPath(), "a.example\r\n"));
    ChildHoldingFile holder(ListPath());
    ASSERT_TRUE(holder.Holding());
    std::vector<CString> lines = kUntouched;
    EXPECT_EQ(AllowedListFile::Load(ListPath().c_str(), lines),
              AllowedListFile::ReadResult::Unreadable);
    EXPECT_EQ(Strings(lines), Strings(kUntouched));
}

TEST(AllowedListFileTest, SaveFailingHalfWayLeavesTheOldListWhole) {
    // Forty lines make 791 bytes: 9 of 19 bytes and 31 of 20, line ends included. That is far more
    // than the limit set below, so a list cut short would be noticed.
    const std::string old = Joined(Numbered(40), "\r\n");
    ASSERT_TRUE(testenv::WriteFile(ListPath(), old));
    // A file size limit makes the write fail part way through, as a full disk would; it
    // binds root too, unlike permission bits. The child takes the limit, not this process.
    pid_t pid = ::fork();
    // Ignoring the signal matters: by default it would kill the child at the limit, where write()
    // should return an error instead. The child exits with 0 when Write reports failure, the
    // reverse of the usual sense.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The new list needs 1191 bytes, so at 64 the write stops inside the fourth line, after
        // some data has already gone out.
        struct rlimit limit = {64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<CString> list;
        for (const std::string& line : Numbered(60))
            list.emplace_back(line);
        ::_exit(AllowedListFile::Write(ListPath().c_str(), list) ? 1 : 0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report its failure";

    EXPECT_EQ(testenv::ReadFile(ListPath()), old);
    // The folder's whole content is compared, so a temporary left by the failed save would show as
    // a second name.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(testenv::InstallDir()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"WhiteList.txt"});
}

// The browser's "always allow": one entry added under the writers' lock, as the host does it.
struct AddRow {
    std::string name;
    std::optional<std::string> before; // no content: no file at all
    std::string entry;
    AllowedListFile::AddResult result;
    std::optional<std::string> after; // none: the file is as it was
};

void PrintTo(const AddRow& row, std::ostream* os) {
    *os << row.name;
}

class AllowedListAdd : public ::testing::TestWithParam<AddRow> {};

TEST_P(AllowedListAdd, AddsOnceBelowTheLimit) {
    const AddRow& row = GetParam();
    if (row.before) {
        ASSERT_TRUE(testenv::WriteFile(ListPath(), *row.before));
    }
    EXPECT_EQ(AllowedListFile::Add(ListPath().c_str(), CString(row.entry)), row.result);
    // A row without `after` expects the earlier content byte for byte, so Present and Full must
    // not even tidy the line ends.
    const std::optional<std::string> expected = row.after ? row.after : row.before;
    if (expected) {
        EXPECT_EQ(testenv::ReadFile(ListPath()), *expected);
    } else {
        EXPECT_FALSE(testenv::Exists(ListPath()));
    }
}

std::vector<AddRow> AddRows() {
    using R = AllowedListFile::AddResult;
    return {
        {"NoFileYet", std::nullopt, "a.example", R::Added, "a.example\r\n"},
        {"AppendedAfterBlankAndLfLines", "x\r\n\r\ny\n", "a.example", R::Added,
         "x\r\n\r\ny\r\na.example\r\n"},
        {"PresentInAnotherCaseWithBlanks", "x\r\n A.Example\t\r\n", "a.example", R::Present,
         std::nullopt},
        {"InsideAnotherEntryIsNotPresent", "http://a.example/\r\n", "a.example", R::Added,
         "http://a.example/\r\na.example\r\n"},
        {"TheLastFreeLine", Joined(Numbered(98), "\r\n"), "a.example", R::Added,
         Joined(Numbered(98), "\r\n") + "a.example\r\n"},
        {"Full", Joined(Numbered(99), "\r\n"), "a.example", R::Full, std::nullopt},
        // Lines past the loader's reach stay: the file is not written at all.
        {"FullWithLinesPastTheLimit", Joined(Numbered(150), "\r\n"), "a.example", R::Full,
         std::nullopt},
        {"PresentPastTheLimitIsFull", Joined(Numbered(99), "\r\n") + "a.example\r\n", "a.example",
         R::Full, std::nullopt},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, AllowedListAdd, ::testing::ValuesIn(AddRows()),
                         [](const auto& info) { return info.param.name; });

// The mask 07777 also covers the set-id and sticky bits, so an extra one of those would fail the
// comparison.
TEST(AllowedListFileTest, AddCreatesAPrivateFileAndKeepsAnExistingFilesMode) {
    ASSERT_EQ(AllowedListFile::Add(ListPath().c_str(), CString("a.example")),
              AllowedListFile::AddResult::Added);
    struct stat st;
    ASSERT_EQ(::stat(ListPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A mode that differs from the one for new files: if the second add treated the list as new,
    // 0640 would fall back to 0600.
    ASSERT_EQ(::chmod(ListPath().c_str(), 0640), 0);
    ASSERT_EQ(AllowedListFile::Add(ListPath().c_str(), CString("b.example")),
              AllowedListFile::AddResult::Added);
    ASSERT_EQ(::stat(ListPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Only a missing file may be treated as an empty list. Anything else that cannot be read has to
// stop the add before it writes.
TEST(AllowedListFileTest, AddFailsAndWritesNothingWhenTheFileCannotBeRead) {
    std::filesystem::create_directory(ListPath());
    EXPECT_EQ(AllowedListFile::Add(ListPath().c_str(), CString("a.example")),
              AllowedListFile::AddResult::Failed);
    EXPECT_TRUE(std::filesystem::is_directory(ListPath()));
}

// A writer sees the lines past the loader's limit too, so that one that changes the first
// lines writes the rest back as they were.
TEST(AllowedListFileTest, UpdateHandsOverEveryLineOfTheFile) {
    ASSERT_TRUE(testenv::WriteFile(ListPath(), Joined(Numbered(120), "\r\n")));
    std::vector<std::string> seen;
    // The callback changes the vector in place and returns true to have it written. `seen` is
    // copied before the change, so it holds what the file held.
    ASSERT_TRUE(AllowedListFile::Update(ListPath().c_str(), [&](std::vector<CString>& lines) {
        seen = Strings(lines);
        lines.front() = CString("changed.example");
        return true;
    }));
    // All 120 lines, not the 99 that Read gives. With the shorter list, writing back would drop 21
    // entries.
    EXPECT_EQ(seen, Numbered(120));
    std::vector<std::string> written = Numbered(120);
    written.front() = "changed.example";
    EXPECT_EQ(testenv::ReadFile(ListPath()), Joined(written, "\r\n"));
}

// A writer killed between its temporary and its rename: the next change of the list removes
// what it left.
TEST(AllowedListFileTest, TheNextChangeRemovesADeadWritersTemporary) {
    ASSERT_TRUE(testenv::WriteFile(ListPath(), "x\r\n"));
    // The child exits at once and is reaped below. Until then its process id would still exist and
    // its temporary would look like a live writer's.
    const pid_t writer = ::fork();
    if (writer == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    // The name has to follow the writer's own pattern: the list's path, ".tmp-", the process id, a
    // dash and eight hexadecimal digits. With another form the file would be left alone.
    const std::string stale = ListPath() + ".tmp-" + std::to_string(writer) + "-89abcdef";
    ASSERT_TRUE(testenv::WriteFile(stale, "x\r\nhalf"));
    EXPECT_EQ(AllowedListFile::Add(ListPath().c_str(), CString("a.example")),
              AllowedListFile::AddResult::Added);
    EXPECT_FALSE(testenv::Exists(stale));
}

// The other program in the middle of its save all along: the add waits, gives up, and leaves
// the file alone rather than write beside it.
TEST(AllowedListFileTest, AddWaitsForTheOtherWriterAndFailsWhenItKeepsTheLock) {
    ASSERT_TRUE(testenv::WriteFile(ListPath(), "x\r\n"));
    // The hold is on the folder, not on the list, and it is enough to keep an add out.
    ChildHoldingDirectory other(testenv::InstallDir());
    ASSERT_TRUE(other.Holding());
    // Busy is kept apart from Failed, so a caller can tell a lock that stayed taken from a list
    // that could not be read.
    EXPECT_EQ(AllowedListFile::Add(ListPath().c_str(), CString("a.example")),
              AllowedListFile::AddResult::Busy);
    EXPECT_EQ(testenv::ReadFile(ListPath()), "x\r\n");
}

// Writers in several processes at once, each adding its own entries: without the lock
// around the read and the write, one's write drops what another added a moment before.
TEST(AllowedListFileTest, WritersInSeveralProcessesLoseNoEntry) {
    // Four writers with 20 entries each make 80, below the limit of 99, so no add is refused as
    // Full and the final read shows every entry.
    constexpr int kWriters = 4;
    constexpr int kEach = 20;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kEach; ++i) {
                const std::string entry = "w" + std::to_string(w) + "-" + std::to_string(i);
                // Adds 1 for each result other than Added, Busy included. At most 20, so the count
                // fits in an exit status.
                failed += AllowedListFile::Add(ListPath().c_str(), CString(entry)) !=
                          AllowedListFile::AddResult::Added;
            }
            ::_exit(failed);
        }
        ASSERT_GT(pid, 0);
        writers.push_back(pid);
    }
    // Waiting begins only after all the writers have been started, so that they really overlap.
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<CString> lines;
    ASSERT_TRUE(AllowedListFile::Read(ListPath().c_str(), lines));
    std::vector<std::string> found = Strings(lines);
    // The order between writers changes from run to run. Sorting removes it but keeps duplicates,
    // so an entry added twice would still fail.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEach; ++i)
            expected.push_back("w" + std::to_string(w) + "-" + std::to_string(i));
    // Needed here as well, because text order differs from counting order: "w0-10" comes before
    // "w0-2".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

} // namespace
