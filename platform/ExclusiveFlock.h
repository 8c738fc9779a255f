// An exclusive flock taken with retries: another holder may keep it for a moment, and a
// signal may cut an attempt short. The one such loop, for every lock of the layer that waits.
#pragma once

#include <chrono>

class ExclusiveFlock {
public:
    enum class Outcome { Taken, Busy, Failed };

    // Tries on `fd` at once and again after each `pause` until `wait` has passed: Busy when
    // another holder kept it all along, Failed when the descriptor cannot be locked at all.
    static Outcome Take(int fd, std::chrono::milliseconds wait, std::chrono::milliseconds pause);
};
