/*
 * Starts a program with posix_spawn and follows it through two pipes and its process id. The
 * constructor builds the environment and arguments, spawns the child and keeps the read ends.
 * ReadLine and StandardError draw on those through Pump, which gathers bytes in one buffer per
 * stream. Running is where the exit is noticed: it reaps the child and stores the status, which
 * WaitExit returns and which stops Signal and the destructor from using a process id that is no
 * longer the child's.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& environment, int input) {
    // A map, so each name reaches the child once, with the caller's value replacing the inherited
    // one.
    std::map<std::string, std::string> merged;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        // Only the first '=' separates, as a value may hold more of them: "A=b=c" is A with the
        // value "b=c".
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : environment)
        merged[name] = value;
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : merged)
        envStrings.push_back(name + "=" + value);
    // Points into envStrings, so it is filled only once that vector is complete: growing it would
    // move the strings. The same holds for argv and `all`.
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Close-on-exec keeps the pipe ends out of other programs the test starts; a stray copy of a
    // write end would hold back the end of file. The dup2 actions below give the child copies
    // without that flag.
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // `input` stays open here and remains the caller's to close.
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child starts with the default signal dispositions, whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all_signals, none;
    sigfillset(&all_signals);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all_signals);
    // A blocked signal stays blocked across exec, so the child is given an empty mask.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // The program is not looked up in PATH, so a bare name would be taken relative to the working
    // directory.
    if (::posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) !=
        0)
        m_pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_err = err[0];
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_out >= 0)
        ::close(m_out);
    if (m_err >= 0)
        ::close(m_err);
}

bool ChildProcess::Running() {
    if (m_pid <= 0 || m_status)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        m_status = status;
        return false;
    }
    // Zero means the child has not ended yet. An error counts as not running and leaves m_status
    // empty.
    return r == 0;
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout) {
    // The condition is tried before the first pause, so a timeout of zero still looks once.
    WaitFor([this] { return !Running(); }, timeout);
    return m_status;
}

bool ChildProcess::Signal(int signo) {
    return m_pid > 0 && !m_status && ::kill(m_pid, signo) == 0;
}

// Makes one read of at most 4096 bytes. False stands for a timeout, an error and the end of the
// stream alike.
bool ChildProcess::Pump(int fd, std::string& into, int timeoutMs) {
    if (fd < 0)
        return false;
    struct pollfd p {
        fd, POLLIN, 0
    };
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    // Fixed once, so output that trickles in without a line end cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Lines already buffered are handed out before the pipe is read again. From "a\nb" the
        // call returns "a", and "b" waits for its line end.
        const std::size_t end = m_stdout.find('\n');
        if (end != std::string::npos) {
            std::string line = m_stdout.substr(0, end);
            m_stdout.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Pump(m_out, m_stdout, static_cast<int>(left.count())))
            return std::nullopt;
    }
}

std::string ChildProcess::StandardError() {
    // The buffer is never emptied, so each call returns the text from the start, not only what is
    // new.
    while (Pump(m_err, m_stderr, 0)) {
    }
    return m_stderr;
}
