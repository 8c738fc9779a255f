#include "MappedMemory.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>

namespace {

// The guard of the copy running on this thread, or none. Set and read on the same thread
// only (the fault is synchronous), so a signal fence orders it against the copy.
thread_local sigjmp_buf* t_guard = nullptr;

// What SIGBUS did before our handler came; written once, before the handler can run.
struct sigaction g_previous = {};

void OnBusError(int signo, siginfo_t* info, void* context) {
    // A fault of the access running on this thread; a SIGBUS sent by a process is not one.
    sigjmp_buf* const guard = t_guard;
    if (guard && info && info->si_code > 0) {
        t_guard = nullptr;
        ::siglongjmp(*guard, 1);
    }
    // Not one of our accesses: SIGBUS goes where it went before we came.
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

// Once per process, on the first access: checking on every access would cost a system call
// each time. There must be exactly one install: a second one would take our own handler
// for the one that came before, and a bus error that is not ours would then be handed back
// to us for ever (the hand-over is a tail call: a loop, not a stack overflow). So the flag
// is this one function's, not one per kind of access. A handler installed after ours takes
// the guard away, as it takes SIGBUS; nothing in these programs installs one.
bool InstallHandler() {
    static const bool installed = [] {
        struct sigaction ours = {};
        ours.sa_sigaction = OnBusError;
        // SA_NODEFER: the jump back leaves the signal mask as it was, so the guard need not
        // save and restore it (a system call on every access).
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        ::sigemptyset(&ours.sa_mask);
        return ::sigaction(SIGBUS, nullptr, &g_previous) == 0 &&
               ::sigaction(SIGBUS, &ours, nullptr) == 0;
    }();
    return installed;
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
    // The library's copy: a fault leaves it part way, which is all the caller is told.
    return Guarded([=] { std::memcpy(target, source, count); });
}

bool MappedMemory::Fill(void* target, unsigned char value, std::size_t count) {
    return Guarded([=] { std::memset(target, value, count); });
}
