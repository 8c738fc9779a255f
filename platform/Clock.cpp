/*
 * Answers with the installed clock function, or with the system time when none is set; one mutex
 * guards the swaps and the reads.
 */
#include "Clock.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_clockMutex;
std::function<std::time_t()> g_clock;

} // namespace

std::time_t Clock::Now() {
    std::function<std::time_t()> clock;
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        // Copied so that it runs outside the lock and may itself call Clock::Now().
        clock = g_clock;
    }
    return clock ? clock() : std::time(nullptr);
}

ScopedClock::ScopedClock(std::function<std::time_t()> now) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    m_previous = std::exchange(g_clock, std::move(now));
}

ScopedClock::~ScopedClock() {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(m_previous);
}
