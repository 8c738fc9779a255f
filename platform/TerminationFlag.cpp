/*
 * Turns a termination signal into a flag that the program polls. The handler does a single store
 * to a volatile sig_atomic_t, which the language permits there, and nothing clears the flag again.
 */
#include "TerminationFlag.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t g_raised = 0;

void OnSignal(int) {
    g_raised = 1;
}

} // namespace

void TerminationFlag::Install() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait in progress returns EINTR
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signo, &action, nullptr);
}

bool TerminationFlag::Raised() {
    return g_raised != 0;
}
