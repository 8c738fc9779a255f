/*
 * Polls a non-blocking flock until a steady-clock deadline, so changes of the system time do not
 * alter the wait.
 */
#include "ExclusiveFlock.h"

#include <cerrno>
#include <ctime>
#include <sys/file.h>

ExclusiveFlock::Outcome ExclusiveFlock::Take(int fd, std::chrono::milliseconds wait,
                                             std::chrono::milliseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Outcome::Taken;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Outcome::Failed;
        // Checked after the attempt, so a zero wait still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            return Outcome::Busy;
        // nanosleep wants tv_nsec below one second: 1500 ms becomes 1 s and 500000000 ns.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pause);
        struct timespec rest {
            static_cast<time_t>(seconds.count()),
                static_cast<long>(std::chrono::nanoseconds(pause - seconds).count())
        };
        ::nanosleep(&rest, nullptr);
    }
}
