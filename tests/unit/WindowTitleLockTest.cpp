// Titled top-level windows are found by their lock file, which dies with its holder.
#include "platform/WindowTitleLock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <poll.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Names only, without paths. With the error code a directory that cannot be opened gives an empty
// set instead of an exception.
std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(WindowTitleLockTest, OneHolderPerExactTitle) {
    {
        WindowTitleLock first("Velmora");
        ASSERT_TRUE(first.Held());
        EXPECT_TRUE(WindowTitleLock::IsTaken("Velmora"));
        // Refused although both objects live in the same process, so the lock belongs to the
        // object and not to the process.
        WindowTitleLock second("Velmora");
        EXPECT_FALSE(second.Held());
        EXPECT_FALSE(WindowTitleLock::IsTaken("velmora")); // exact title, case included
        EXPECT_FALSE(WindowTitleLock::IsTaken("Velmora "));
        WindowTitleLock other("velmora");
        EXPECT_TRUE(other.Held());
        EXPECT_TRUE(first.Held()); // probing never takes the lock away from its holder
    }
    // The block has destroyed all three objects, so the title is free without any explicit
    // release.
    EXPECT_FALSE(WindowTitleLock::IsTaken("Velmora"));
    WindowTitleLock again("Velmora");
    EXPECT_TRUE(again.Held());
}

TEST(WindowTitleLockTest, AKilledHolderFreesItsTitle) {
    // The child writes to this pipe only after trying for the lock, so the parent does not probe
    // too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        WindowTitleLock lock("Velmora");
        char held = lock.Held() ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &held, 1);
        // The child never leaves this loop, so its lock's destructor never runs and only the kill
        // can free the title.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char held = 0;
    // The limit keeps a stuck child from hanging the test. If the child dies early, poll wakes on
    // the closed pipe and the read below returns 0, which fails.
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, 'y');

    EXPECT_TRUE(WindowTitleLock::IsTaken("Velmora"));
    // A temporary, gone at the end of the statement, so the attempt leaves nothing held.
    EXPECT_FALSE(WindowTitleLock("Velmora").Held());
    ::kill(holder, SIGKILL);
    int status = 0;
    // kill only sends the signal. Once waitpid returns, the process has ended and its descriptors
    // are closed, so the title can be checked.
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_FALSE(WindowTitleLock::IsTaken("Velmora"));
    EXPECT_TRUE(WindowTitleLock("Velmora").Held());
}

namespace {

struct TitleCase {
    const char* name;
    std::string title;
};

// Rows are named in test output by their name alone.
void PrintTo(const TitleCase& row, std::ostream* os) {
    *os << row.name;
}

class WindowTitleFileTest : public ::testing::TestWithParam<TitleCase> {};

// The names in the table try to climb out of the directory, hold separators or exceed the length
// of a file name. Each must still give one file directly in the runtime directory and leave the
// root's entries as they were.
TEST_P(WindowTitleFileTest, LockFileStaysInsideTheRuntimeDirectory) {
    const std::string& title = GetParam().title;
    const std::set<std::string> rootBefore = Entries(testenv::Root());
    WindowTitleLock lock(title);
    ASSERT_TRUE(lock.Held());
    EXPECT_TRUE(WindowTitleLock::IsTaken(title));

    const std::set<std::string> files = Entries(testenv::RuntimeDir());
    // Counts every entry, so the runtime directory has to be empty when the test starts.
    ASSERT_EQ(files.size(), 1u);
    const std::string& file = *files.begin();
    EXPECT_EQ(file, WindowTitleLock::FileName(title));
    EXPECT_EQ(file.rfind("window-", 0), 0u) << file;
    // 255 bytes is the usual Linux limit for one file name; the title of 1000 characters has to be
    // shortened to fit.
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.find(".."), std::string::npos) << file;
    EXPECT_EQ(Entries(testenv::Root()), rootBefore);

    // A title that differs only past any cut does not collide with it.
    WindowTitleLock neighbour(title + "!");
    EXPECT_TRUE(neighbour.Held());
}

const TitleCase kTitles[] = {
    {"Plain", "Velmora"},
    {"ParentEscape", "../../escape"},
    {"Slashes", "a/b/c"},
    {"DotDot", ".."},
    {"Empty", ""},
    {"Percent", "%2F"},
    {"CodePage936", "Velmora \xb9\xe3\xb8\xe6"},
    {"VeryLong", std::string(1000, 'x')},
};

INSTANTIATE_TEST_SUITE_P(Titles, WindowTitleFileTest, ::testing::ValuesIn(kTitles),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The first three titles would meet if a slash were simply replaced by "%2F" or "_". The long ones
// differ only in the 1000th character or by one more, so a name made by cutting alone would make
// them equal. insert reports false for a name already seen.
TEST(WindowTitleLockTest, DistinctTitlesGetDistinctFiles) {
    const std::string longTitle(1000, 'x');
    std::set<std::string> names;
    for (const std::string& title : {std::string("a/b"), std::string("a%2Fb"), std::string("a_b"),
                                     longTitle, longTitle.substr(0, 999) + "y", longTitle + "x"})
        EXPECT_TRUE(names.insert(WindowTitleLock::FileName(title)).second) << title.substr(0, 20);
}
