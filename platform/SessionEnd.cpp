/*
 * Holds one process-wide flag, set with release and read with acquire, so a reader that sees it
 * also sees what came before.
 */
#include "SessionEnd.h"

#include <atomic>

namespace {
std::atomic<bool> g_noted{false};
// A lock could hang the handler if the signal interrupted its holder.
static_assert(std::atomic<bool>::is_always_lock_free, "noted from a signal handler");
} // namespace

void SessionEnd::Note() noexcept {
    g_noted.store(true, std::memory_order_release);
}

bool SessionEnd::Noted() noexcept {
    return g_noted.load(std::memory_order_acquire);
}

void SessionEnd::ResetForTesting() noexcept {
    g_noted.store(false, std::memory_order_release);
}
