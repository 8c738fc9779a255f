#include "MappedMemory.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace {

// The guard of the copy running on this thread, or none. Set and read on the same thread
// only (the fault is synchronous), so a signal fence orders it against the copy.
thread_local sigjmp_buf* t_guard = nullptr;

std::mutex g_installLock;
struct sigaction g_previous = {};

void OnBusError(int signo, siginfo_t* info, void* context) {
    if (sigjmp_buf* guard = t_guard) {
        t_guard = nullptr;
        ::siglongjmp(*guard, 1);
    }
    // Not one of our copies: SIGBUS goes where it went before we came.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(signo, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signo);
        return;
    }
    // Default: restored and raised again, it is delivered as we return (a fault would
    // also recur when the instruction runs again) and ends the process as it would have.
    ::sigaction(SIGBUS, &g_previous, nullptr);
    ::raise(SIGBUS);
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == OnBusError;
}

// Ours unless someone replaced it since; checked on every guarded call, which is cheap
// next to the mutex wait that surrounds each one. Only an install takes the lock.
bool InstallHandler() {
    struct sigaction current = {};
    if (::sigaction(SIGBUS, nullptr, &current) != 0)
        return false;
    if (IsOurs(current))
        return true;
    std::lock_guard<std::mutex> lock(g_installLock);
    if (::sigaction(SIGBUS, nullptr, &current) != 0)
        return false;
    if (IsOurs(current))
        return true;
    struct sigaction ours = {};
    ours.sa_sigaction = OnBusError;
    // SA_NODEFER: the jump back leaves the signal mask as it was, so the guard need not save
    // and restore it (a system call on every access).
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    ::sigemptyset(&ours.sa_mask);
    g_previous = current;
    return ::sigaction(SIGBUS, &ours, nullptr) == 0;
}

template <typename Access> bool Guarded(Access access) {
    if (!InstallHandler())
        return false;
    sigjmp_buf guard;
    sigjmp_buf* const outer = t_guard;
    if (sigsetjmp(guard, 0) != 0) {
        t_guard = outer;
        return false;
    }
    t_guard = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    access();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_guard = outer;
    return true;
}

} // namespace

bool MappedMemory::Copy(void* target, const void* source, std::size_t count) {
    // Through volatile pointers, so that no library copy is left half way by a fault: 32-bit
    // words while both sides are aligned for them (the widest word that may be read as any
    // field of the record), then bytes.
    return Guarded([=] {
        std::size_t done = 0;
        if (((reinterpret_cast<std::uintptr_t>(target) | reinterpret_cast<std::uintptr_t>(source)) &
             (alignof(std::uint32_t) - 1)) == 0) {
            auto* to = static_cast<volatile std::uint32_t*>(target);
            auto* from = static_cast<const volatile std::uint32_t*>(source);
            const std::size_t words = count / sizeof(std::uint32_t);
            for (std::size_t i = 0; i < words; ++i)
                to[i] = from[i];
            done = words * sizeof(std::uint32_t);
        }
        auto* to = static_cast<volatile unsigned char*>(target);
        auto* from = static_cast<const volatile unsigned char*>(source);
        for (std::size_t i = done; i < count; ++i)
            to[i] = from[i];
    });
}

bool MappedMemory::Fill(void* target, unsigned char value, std::size_t count) {
    return Guarded([=] {
        auto* to = static_cast<volatile unsigned char*>(target);
        for (std::size_t i = 0; i < count; ++i)
            to[i] = value;
    });
}
