// The one lock-with-retry loop: taken when free, busy for the whole wait while another open
// file holds it, taken as soon as that one lets go, and a descriptor that cannot be locked
// fails at once rather than after the wait.
#include "platform/ExclusiveFlock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ExclusiveFlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = testenv::InstallDir() + "/lock";
        m_first = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        m_second = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_first, 0);
        ASSERT_GE(m_second, 0);
    }
    void TearDown() override {
        ::close(m_first);
        ::close(m_second);
    }

    std::string m_path;
    int m_first = -1;
    int m_second = -1;
};

} // namespace

TEST_F(ExclusiveFlockTest, TakenWhenFreeBusyForTheWholeWaitWhileHeld) {
    EXPECT_EQ(ExclusiveFlock::Take(m_first, 0ms, 1ms), ExclusiveFlock::Outcome::Taken);
    const auto start = Clock::now();
    EXPECT_EQ(ExclusiveFlock::Take(m_second, 60ms, 5ms), ExclusiveFlock::Outcome::Busy);
    EXPECT_GE(Clock::now() - start, 60ms);
}

TEST_F(ExclusiveFlockTest, TakenOnceTheHolderLetsGoWithinTheWait) {
    ASSERT_EQ(ExclusiveFlock::Take(m_first, 0ms, 1ms), ExclusiveFlock::Outcome::Taken);
    std::thread holder([&] {
        std::this_thread::sleep_for(50ms);
        ::flock(m_first, LOCK_UN);
    });
    const auto start = Clock::now();
    EXPECT_EQ(ExclusiveFlock::Take(m_second, 5000ms, 2ms), ExclusiveFlock::Outcome::Taken);
    EXPECT_LT(Clock::now() - start, 2000ms);
    holder.join();
}

TEST_F(ExclusiveFlockTest, ADescriptorThatCannotBeLockedFailsWithoutWaiting) {
    const auto start = Clock::now();
    EXPECT_EQ(ExclusiveFlock::Take(-1, 5000ms, 2ms), ExclusiveFlock::Outcome::Failed);
    EXPECT_LT(Clock::now() - start, 1000ms);
}
