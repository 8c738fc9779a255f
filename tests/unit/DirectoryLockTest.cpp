// The writers' lock on a directory: one holder at a time, a bounded wait for it, and a holder
// that dies gives it up.
#include "platform/DirectoryLock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A child process that takes the lock, says so, and holds it for `holdMs` (or until killed).
pid_t ChildHolding(const std::string& dir, int holdMs) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        DirectoryLock lock(dir, 0);
        const char held = lock.Held() ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1)
            ::_exit(1);
        if (holdMs < 0)
            for (;;)
                ::pause();
        ::usleep(static_cast<useconds_t>(holdMs) * 1000);
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 'n';
    const bool told = pid > 0 && ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    return told && held == 'y' ? pid : -1;
}

long Elapsed(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

} // namespace

TEST(DirectoryLockTest, OneHolderAtATimeUntilItLetsGo) {
    const std::string dir = testenv::InstallDir();
    {
        DirectoryLock first(dir, 0);
        ASSERT_TRUE(first.Held());
        DirectoryLock second(dir, 0); // a second holder in the same process is refused too
        EXPECT_FALSE(second.Held());
    }
    DirectoryLock again(dir, 0);
    EXPECT_TRUE(again.Held());
}

TEST(DirectoryLockTest, AWaiterGetsItWhenTheHolderLetsGo) {
    const std::string dir = testenv::InstallDir();
    const pid_t holder = ChildHolding(dir, 300);
    ASSERT_GT(holder, 0);
    const auto start = Clock::now();
    {
        DirectoryLock lock(dir, 10000);
        EXPECT_TRUE(lock.Held());
        EXPECT_GE(Elapsed(start), 200); // it did wait for the holder
    }
    int status = 0;
    ::waitpid(holder, &status, 0);
}

TEST(DirectoryLockTest, AWaitThatRunsOutLeavesItUnheld) {
    const std::string dir = testenv::InstallDir();
    const pid_t holder = ChildHolding(dir, -1);
    ASSERT_GT(holder, 0);
    {
        DirectoryLock lock(dir, 100);
        EXPECT_FALSE(lock.Held());
    }
    // A holder that is killed frees it.
    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);
    DirectoryLock lock(dir, 0);
    EXPECT_TRUE(lock.Held());
}

TEST(DirectoryLockTest, NoDirectoryNoLock) {
    DirectoryLock missing(testenv::InstallDir() + "/missing", 0);
    EXPECT_FALSE(missing.Held());
    const std::string file = testenv::InstallDir() + "/file";
    ASSERT_TRUE(testenv::WriteFile(file, "x"));
    DirectoryLock onFile(file, 0);
    EXPECT_FALSE(onFile.Held());
}
