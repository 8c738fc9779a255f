// A program started by a test with posix_spawn (never through a shell), with its standard
// output readable through a pipe. Whatever happens in the test, the destructor kills and
// reaps a child that is still running.
#pragma once

#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    // `environment` is added to (and overrides) the test process's own environment. The
    // child reads `input` (a descriptor of the test's) as its standard input, else /dev/null.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& environment = {}, int input = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // True while the child has not ended (reaps it when it has).
    bool Running();
    // Waits up to `timeout` for the child to end; its wait status, or nullopt if it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Signal(int signo);

    // The next line of standard output (without its line end), waiting at most `timeout`;
    // nullopt when none came.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Everything written to standard error so far (read without waiting).
    std::string StandardError();

private:
    bool Pump(int fd, std::string& into, int timeoutMs);

    pid_t m_pid = -1;
    std::optional<int> m_status;
    int m_out = -1;
    int m_err = -1;
    std::string m_stdout;
    std::string m_stderr;
};

// Polls `condition` every 20 ms until it holds or `timeout` passes; its last answer.
template <typename Condition> bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        struct timespec pause {
            0, 20 * 1000 * 1000
        };
        ::nanosleep(&pause, nullptr);
    }
}
