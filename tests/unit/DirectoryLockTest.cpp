// The writers' lock on a directory: one holder at a time, a bounded wait for it, and a holder
// that dies gives it up.
#include "platform/DirectoryLock.h"
#include "support/ChildHoldingDirectory.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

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
    ChildHoldingDirectory holder(dir, 300);
    ASSERT_TRUE(holder.Holding());
    const auto start = Clock::now();
    {
        DirectoryLock lock(dir, 10000);
        EXPECT_TRUE(lock.Held());
        EXPECT_GE(Elapsed(start), 200); // it did wait for the holder
    }
}

TEST(DirectoryLockTest, AWaitThatRunsOutLeavesItUnheld) {
    const std::string dir = testenv::InstallDir();
    ChildHoldingDirectory holder(dir);
    ASSERT_TRUE(holder.Holding());
    {
        DirectoryLock lock(dir, 100);
        EXPECT_FALSE(lock.Held());
        EXPECT_TRUE(lock.Busy()) << "another holder kept it";
    }
    holder.End(); // a holder that is killed frees it
    DirectoryLock lock(dir, 0);
    EXPECT_TRUE(lock.Held());
    EXPECT_FALSE(lock.Busy());
}

TEST(DirectoryLockTest, NoDirectoryNoLock) {
    DirectoryLock missing(testenv::InstallDir() + "/missing", 0);
    EXPECT_FALSE(missing.Held());
    EXPECT_FALSE(missing.Busy()) << "nobody holds a folder that is not there";
    const std::string file = testenv::InstallDir() + "/file";
    ASSERT_TRUE(testenv::WriteFile(file, "x"));
    DirectoryLock onFile(file, 0);
    EXPECT_FALSE(onFile.Held());
    EXPECT_FALSE(onFile.Busy());
}
