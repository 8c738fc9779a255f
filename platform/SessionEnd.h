// The session's end as the process learns it: an exit signal notes it, and from then on
// waits that could last for ever give up, and no new nested loop starts. Noting is safe
// inside a signal handler.
#pragma once

class SessionEnd {
public:
    static void Note() noexcept;
    static bool Noted() noexcept;
    // Tests that note the end in their own process undo it afterwards.
    static void ResetForTesting() noexcept;
};
