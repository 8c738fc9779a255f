// The program's one source of calendar time, so tests can stand the clock still.
#pragma once

#include <ctime>
#include <functional>

class Clock {
public:
    static std::time_t Now();
};

// Makes Clock::Now() answer with `now` for this object's lifetime; the clock in force
// before comes back on destruction, so guards nest.
class ScopedClock {
public:
    explicit ScopedClock(std::function<std::time_t()> now);
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
    ~ScopedClock();

private:
    std::function<std::time_t()> m_previous;
};
