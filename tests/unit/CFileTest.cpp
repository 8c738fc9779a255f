/*
 * Tries CFile on real files, folders, FIFOs and devices: who may open together, what creating and
 * truncating do, which kinds of file are refused, and how reads, writes and lengths behave.
 * Sharing is checked between objects in this process and, through InChild, between processes.
 * InChild turns the value returned in the child into a number the parent can compare. Where a test
 * reads the file back after writing, an inner block ends the CFile's life first.
 */
#include "platform/CFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. It hands the started program this process's
// environment.
extern char** environ;

namespace {

std::string TestFile() {
    return testenv::Root() + "/file.txt";
}

// Runs `body` in a forked child and returns its exit status (or -1 if it did not exit).
template <typename Body> int InChild(Body body) {
    // Only the low eight bits of the body's value survive as an exit status, so bodies return
    // small numbers. _exit keeps the child from running the parent's exit handlers.
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    // A failed fork is tested first: waitpid with -1 would wait for any child at all.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The modes hold only the sharing part; the test adds read and write access for the first opener
// and read access for the second.
struct SharingRow {
    const char* name;
    UINT first;
    UINT second;
    bool secondOpens;
};

void PrintTo(const SharingRow& row, std::ostream* os) {
    *os << row.name;
}

class CFileSharing : public ::testing::TestWithParam<SharingRow> {};

TEST_P(CFileSharing, SecondOpenerInThisProcessAndAfterClose) {
    const SharingRow& row = GetParam();
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "held"));
    CFile first;
    ASSERT_TRUE(first.Open(TestFile().c_str(), CFile::modeReadWrite | row.first));

    CFile second;
    // Open's result is compared with FALSE to get a plain bool that can be matched with the row.
    EXPECT_EQ(second.Open(TestFile().c_str(), CFile::modeRead | row.second) != FALSE,
              row.secondOpens);
    second.Close();

    first.Close();
    // The same mode that may have been refused above now opens, so the refusal came from the first
    // opener and ended with its close.
    CFile third;
    EXPECT_TRUE(third.Open(TestFile().c_str(), CFile::modeRead | row.second));
}

// Of these pairs, two openers that deny nothing get in together, and so does a reader that takes
// no lock. Exclusive is refused even when the first opener denies nothing, because the newcomer
// cannot have the file to itself.
const SharingRow kSharingRows[] = {
    {"ExclusiveRefusesExclusive", CFile::shareExclusive, CFile::shareExclusive, false},
    {"ExclusiveRefusesDenyNone", CFile::shareExclusive, CFile::shareDenyNone, false},
    {"CompatRefusesCompat", CFile::shareCompat, CFile::shareCompat, false},
    {"DenyWriteRefusesDenyRead", CFile::shareDenyWrite, CFile::shareDenyRead, false},
    {"DenyNoneRefusesExclusive", CFile::shareDenyNone, CFile::shareExclusive, false},
    {"DenyNoneAdmitsDenyNone", CFile::shareDenyNone, CFile::shareDenyNone, true},
    {"ExclusiveAdmitsAnUnlockedReader", CFile::shareExclusive, CFile::osNoLock, true},
};

// A reader that takes no lock keeps nobody out, and may only read.
TEST(CFileTest, UnlockedReaderKeepsNobodyOutAndOnlyReads) {
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "list"));
    CFile reader;
    // Stays open while the owner asks for exclusive use below, which is what shows that it holds
    // no lock.
    ASSERT_TRUE(reader.Open(TestFile().c_str(), CFile::modeRead | CFile::osNoLock));
    CFile owner;
    EXPECT_TRUE(owner.Open(TestFile().c_str(), CFile::modeReadWrite | CFile::shareExclusive));
    CFile writer;
    EXPECT_FALSE(writer.Open(TestFile().c_str(), CFile::modeWrite | CFile::osNoLock));
    // Creating counts as writing even when combined with read access. The refusal must come before
    // the file is made, as the check on its absence shows.
    EXPECT_FALSE(writer.Open((testenv::Root() + "/new.txt").c_str(),
                             CFile::modeCreate | CFile::modeRead | CFile::osNoLock));
    EXPECT_FALSE(testenv::Exists(testenv::Root() + "/new.txt"));
}

INSTANTIATE_TEST_SUITE_P(Modes, CFileSharing, ::testing::ValuesIn(kSharingRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CFileTest, AnotherProcessCannotOpenWhileHeldAndCanAfterClose) {
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "held"));
    // The child opens the file with a CFile of its own, so the descriptor it inherits from the
    // fork does not help it in.
    auto childOpens = [] {
        CFile other;
        return other.Open(TestFile().c_str(), CFile::modeRead | CFile::shareExclusive) ? 1 : 0;
    };
    CFile first;
    ASSERT_TRUE(first.Open(TestFile().c_str(), CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_EQ(InChild(childOpens), 0);
    // InChild has already reaped the first child, so no inherited copy of the descriptor remains
    // to hold the lock after this close.
    first.Close();
    EXPECT_EQ(InChild(childOpens), 1);
}

// The lock has to be won before the file is cut. Truncating as part of the open itself would empty
// the file even though the opener is then refused.
TEST(CFileTest, RefusedCreatingOpenerLeavesTheHeldFileWhole) {
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "precious content"));
    CFile first;
    ASSERT_TRUE(first.Open(TestFile().c_str(), CFile::modeRead | CFile::shareExclusive));
    CFile second;
    EXPECT_FALSE(second.Open(TestFile().c_str(),
                             CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    EXPECT_EQ(testenv::ReadFile(TestFile()), "precious content");
}

TEST(CFileTest, LockDoesNotOutliveCloseInAStartedProgram) {
    CFile first;
    ASSERT_TRUE(first.Open(TestFile().c_str(), CFile::modeCreate | CFile::modeReadWrite));
    // A program started while the file is open must not inherit it, or its lock with it.
    pid_t child = 0;
    // The argument list takes pointers to writable characters, so these are arrays and not
    // literals.
    char sleepName[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleepName, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    first.Close();
    // The kernel lets posix_spawn return a moment before the new program has shed the
    // descriptors marked close-on-exec, so allow it a little while; an inherited
    // descriptor would keep the lock for the whole 30 seconds.
    CFile second;
    bool opened = false;
    // Up to 500 tries 10 ms apart, about five seconds: ample for a descriptor about to close, yet
    // far short of the 30 seconds an inherited lock would last.
    for (int attempt = 0; attempt < 500 && !opened; ++attempt) {
        opened = second.Open(TestFile().c_str(), CFile::modeRead | CFile::shareExclusive);
        if (!opened)
            ::usleep(10000);
    }
    // EXPECT and not ASSERT, so that the sleeping program is still killed and reaped after a
    // failure.
    EXPECT_TRUE(opened);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(CFileTest, CreateTruncatesUnlessNoTruncateIsGiven) {
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "old content"));
    {
        CFile keep;
        // Both flags together open the existing file as it is: its 11 bytes remain, and SeekToEnd
        // returns the position where the "+" then goes.
        ASSERT_TRUE(keep.Open(TestFile().c_str(),
                              CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        EXPECT_EQ(keep.GetLength(), 11u);
        EXPECT_EQ(keep.SeekToEnd(), 11u);
        ASSERT_TRUE(keep.Write("+", 1));
    }
    EXPECT_EQ(testenv::ReadFile(TestFile()), "old content+");
    {
        CFile fresh;
        // Without modeNoTruncate the same file starts again at length 0.
        ASSERT_TRUE(fresh.Open(TestFile().c_str(), CFile::modeCreate | CFile::modeWrite));
        EXPECT_EQ(fresh.GetLength(), 0u);
        ASSERT_TRUE(fresh.Write("new", 3));
    }
    EXPECT_EQ(testenv::ReadFile(TestFile()), "new");
}

// The program's files hold the user's history: a new one is its owner's alone.
TEST(CFileTest, NewFileIsCreated0600LessUmask) {
    // The mask can be read only by setting it, so it is set to a passing value and put back at
    // once.
    mode_t mask = ::umask(022);
    ::umask(mask);
    CFile file;
    ASSERT_TRUE(file.Open(TestFile().c_str(), CFile::modeCreate | CFile::modeWrite));
    struct stat st;
    ASSERT_EQ(::stat(TestFile().c_str(), &st), 0);
    // With a mask of 022 this is still 0600; only a mask that takes away owner bits would change
    // it.
    EXPECT_EQ(st.st_mode & 0777, 0600u & ~mask);
}

TEST(CFileTest, OpeningFailsForAMissingFileOrADirectory) {
    CFile file;
    EXPECT_FALSE(file.Open((testenv::Root() + "/missing.txt").c_str(), CFile::modeRead));
    EXPECT_FALSE(testenv::Exists(testenv::Root() + "/missing.txt"));
    // Opening a folder for reading succeeds at the system level, so a refusal in the read cases
    // needs a check of CFile's own.
    EXPECT_FALSE(file.Open(testenv::Root().c_str(), CFile::modeRead));
    EXPECT_FALSE(file.Open(testenv::Root().c_str(), CFile::modeRead | CFile::shareDenyNone));
    EXPECT_FALSE(file.Open(testenv::Root().c_str(), CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_FALSE(file.Open(testenv::Root().c_str(), CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_FALSE(file.Open(testenv::Root().c_str(),
                           CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_FALSE(file.IsOpen());
}

TEST(CFileTest, WriteReportsAFullDevice) {
    CFile full;
    // A device opened with modeCreate is used as it is, not truncated.
    ASSERT_TRUE(full.Open("/dev/full", CFile::modeCreate | CFile::modeWrite));
    // Each write of data to this device fails for want of space. Writing no bytes is still a
    // success.
    EXPECT_FALSE(full.Write("x", 1));
    EXPECT_TRUE(full.Write("", 0));
}

TEST(CFileTest, ClosedFileReadsAndWritesNothing) {
    CFile file;
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    // A closed file gives the same length as an empty one; IsOpen is what tells them apart.
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CFileTest, ReadStopsAtTheEndOfTheFile) {
    std::string content(100000, 'a');
    // A different last byte, so that a lost or shifted tail is noticed among equal ones.
    content[99999] = 'z';
    ASSERT_TRUE(testenv::WriteFile(TestFile(), content));
    CFile file;
    ASSERT_TRUE(file.Open(TestFile().c_str(), CFile::modeRead | CFile::shareExclusive));
    std::vector<char> buffer(200000);
    // Asking for more than there is returns what was read, 100000 of 200000, and the next read
    // returns 0.
    ASSERT_EQ(file.Read(buffer.data(), 200000), 100000u);
    EXPECT_EQ(std::string(buffer.data(), 100000), content);
    EXPECT_EQ(file.Read(buffer.data(), 1), 0u);
}

// Something that is not a regular file under the name a program file has.
struct NonRegularRow {
    const char* name;
    // Gives an empty string when the setup fails, which the test checks before it opens anything.
    std::string (*make)(); // the path to open, made for the test
    UINT access;
};

void PrintTo(const NonRegularRow& row, std::ostream* os) {
    *os << row.name;
}

std::string MakeFifo() {
    const std::string path = testenv::Root() + "/fifo";
    return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

std::string MakeLinkToFifo() {
    const std::string fifo = MakeFifo();
    const std::string link = testenv::Root() + "/link-to-fifo";
    return !fifo.empty() && ::symlink(fifo.c_str(), link.c_str()) == 0 ? link : std::string();
}

class CFileNonRegular : public ::testing::TestWithParam<NonRegularRow> {};

TEST_P(CFileNonRegular, RefusedWithoutWaitingWhenOnlyRegularFilesAreWanted) {
    // Made in the parent, where a failed ASSERT is recorded and ends the test.
    const std::string path = GetParam().make();
    ASSERT_FALSE(path.empty());
    const UINT access = GetParam().access;
    // In a child with an alarm: an open that waits for a FIFO's other end fails the test
    // (status -1) instead of hanging it.
    const int status = InChild([&] {
        ::alarm(10);
        CFile file;
        return file.Open(path.c_str(), access | CFile::shareExclusive | CFile::osRegularFileOnly)
                   ? 1
                   : 0;
    });
    EXPECT_EQ(status, 0) << (status < 0 ? "the open blocked" : "the file was opened");
}

// A plain open of a FIFO for reading or for writing waits for the other end. On Linux one for both
// does not, so those rows rest on the check of the file's type. Creating must not get round that
// check either.
const NonRegularRow kNonRegularRows[] = {
    {"FifoForReading", MakeFifo, CFile::modeRead},
    {"FifoForReadingAndWriting", MakeFifo, CFile::modeReadWrite},
    {"FifoForWriting", MakeFifo, CFile::modeWrite},
    {"FifoCreatedOver", MakeFifo, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite},
    {"LinkToAFifo", MakeLinkToFifo, CFile::modeRead},
    {"CharacterDevice", [] { return std::string("/dev/null"); }, CFile::modeReadWrite},
};

INSTANTIATE_TEST_SUITE_P(Kinds, CFileNonRegular, ::testing::ValuesIn(kNonRegularRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CFileTest, LinkToARegularFileOpensWhenOnlyRegularFilesAreWanted) {
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "old"));
    const std::string link = testenv::Root() + "/link.txt";
    ASSERT_EQ(::symlink(TestFile().c_str(), link.c_str()), 0);
    {
        CFile file;
        // What the link leads to decides, so a link to a regular file is accepted.
        ASSERT_TRUE(file.Open(link.c_str(), CFile::modeReadWrite | CFile::shareExclusive |
                                                CFile::osRegularFileOnly));
        file.SeekToEnd();
        // The descriptor blocks again: a whole write goes through in one call.
        ASSERT_TRUE(file.Write("+new", 4));
    }
    EXPECT_EQ(testenv::ReadFile(TestFile()), "old+new");
}

TEST(CFileTest, OpenTellsAMissingFileFromARefusedOne) {
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "x"));
    CFile held;
    ASSERT_TRUE(held.Open(TestFile().c_str(), CFile::modeRead | CFile::shareExclusive));
    struct Case {
        std::string path;
        bool notFound;
    };
    // A path that runs through a regular file counts as not found, like one through a missing
    // folder. A file that is held and a folder exist, so they must not.
    const Case cases[] = {
        {testenv::Root() + "/missing.txt", true},
        {testenv::Root() + "/no-folder/missing.txt", true},
        {TestFile() + "/below-a-file", true},
        {TestFile(), false}, // held exclusively
        {testenv::Root(), false},
    };
    for (const Case& c : cases) {
        CFile file;
        // Starts as the opposite of the expected answer, so Open has to set it in both directions.
        bool notFound = !c.notFound;
        EXPECT_FALSE(file.Open(c.path.c_str(), CFile::modeRead | CFile::shareExclusive, &notFound))
            << c.path;
        EXPECT_EQ(notFound, c.notFound) << c.path;
    }
}

TEST(CFileTest, SetLengthCutsAndExtends) {
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "0123456789"));
    CFile file;
    ASSERT_TRUE(file.Open(TestFile().c_str(), CFile::modeReadWrite | CFile::shareExclusive));
    ASSERT_TRUE(file.SetLength(4));
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(testenv::ReadFile(TestFile()), "0123");
    // The two added bytes are zeros, not the "45" cut off before. The expected text gives its
    // length, 6, because it would otherwise end at the first NUL.
    ASSERT_TRUE(file.SetLength(6));
    EXPECT_EQ(testenv::ReadFile(TestFile()), std::string("0123\0\0", 6));
    file.Close();
    EXPECT_FALSE(file.SetLength(0));
}

} // namespace
