// Taking a window title for a window about to be made: one step with the check that no
// window has it, held until the window that gets the title takes it over and ends.
#include "platform/WindowTitleLock.h"
#include "platform/qt/CWnd.h"
#include "platform/qt/User.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether another process could take the title now.
bool OtherProcessCanReserve(const char* title) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(WindowTitleLock(title).Held() ? 0 : 1);
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WindowTitleReservationTest, ReservedOnceThenHeldByTheWindowUntilItEnds) {
    constexpr char kTitle[] = "Reserved title";
    ASSERT_TRUE(ReserveWindowTitle(kTitle));
    EXPECT_TRUE(WindowTitleLock::IsTaken(kTitle));
    EXPECT_FALSE(OtherProcessCanReserve(kTitle));
    EXPECT_FALSE(ReserveWindowTitle(kTitle)) << "taken already";
    {
        CWnd window;
        ASSERT_TRUE(window.CreateEx(0, nullptr, kTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        EXPECT_TRUE(WindowTitleLock::IsTaken(kTitle));
        window.DestroyWindow();
    }
    // The window took the reservation over and let it go with it.
    EXPECT_FALSE(WindowTitleLock::IsTaken(kTitle));
    EXPECT_TRUE(OtherProcessCanReserve(kTitle));
}

TEST(WindowTitleReservationTest, TitleHeldByAnotherProcessIsRefused) {
    constexpr char kTitle[] = "Velmora";
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]); // the parent's close is the signal to let go
        WindowTitleLock lock(kTitle);
        const char answer = lock.Held() ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1)
            ::_exit(1);
        char done;
        while (::read(release[0], &done, 1) < 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char answer = 'n';
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');
    EXPECT_FALSE(ReserveWindowTitle(kTitle));
    ::close(release[1]);
    int status = -1;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(ReserveWindowTitle(kTitle)) << "free again once the holder ended";
    // A window of this test takes the reservation, so that none is left for later tests.
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, kTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    window.DestroyWindow();
    EXPECT_FALSE(WindowTitleLock::IsTaken(kTitle));
}

} // namespace
