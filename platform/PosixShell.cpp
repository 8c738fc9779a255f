#include "PosixShell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kErrorPathNotFound = 3;

// Collects a child we no longer wait for, so it never lingers as a zombie. The thread
// touches nothing but the pid, so it may outlive everything else at exit.
void ReapLater(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until we exit; nothing else to do.
    }
}

// Starts argv as a new process in its own session, with default signal handling, nothing
// blocked, no descriptor of ours but 0-2, and standard input from /dev/null. Returns 0 and
// the pid, or the errno of the failed start.
int StartProcess(const std::vector<std::string>& args, bool quiet, pid_t& pid) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return ENOMEM;
    if (::posix_spawnattr_init(&attr) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    // Descriptors of ours (locks, the shared record, sockets) must not live on in a browser.
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setflags(&attr,
                               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&actions);
    return rc;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool PosixShell::IsAddress(const std::string& text) {
    // Letters compared by hand: the locale's case rules must not decide what an address is.
    const auto lower = [](char c) { return IsAsciiLetter(c) ? static_cast<char>(c | 0x20) : c; };
    const std::string mailto = "mailto:";
    if (text.size() >= mailto.size() && std::equal(mailto.begin(), mailto.end(), text.begin(),
                                                   [&](char m, char c) { return m == lower(c); }))
        return true;
    if (text.empty() || !IsAsciiLetter(text[0]))
        return false;
    std::size_t i = 1;
    while (i < text.size() && (IsAsciiLetter(text[i]) || (text[i] >= '0' && text[i] <= '9') ||
                               text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return text.compare(i, 3, "://") == 0;
}

int PosixShell::Open(const std::string& target, int) {
    if (!IsAddress(target)) {
        struct stat st;
        if (target.empty() || ::stat(target.c_str(), &st) != 0)
            return ERROR_FILE_NOT_FOUND;
    }
    const std::string argument = !target.empty() && target[0] == '-' ? "./" + target : target;
    pid_t pid = 0;
    if (StartProcess({"xdg-open", argument}, true, pid) != 0)
        return SE_ERR_NOASSOC;

    const auto deadline = std::chrono::steady_clock::now() + m_openWait;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (!WIFEXITED(status))
                return SE_ERR_NOASSOC;
            switch (WEXITSTATUS(status)) {
            case 0:
                return SHELL_EXECUTE_OK;
            case 2:
                return ERROR_FILE_NOT_FOUND;
            default:
                return SE_ERR_NOASSOC;
            }
        }
        if (done < 0 && errno != EINTR)
            return SHELL_EXECUTE_OK; // someone else collected it; it did start
        if (std::chrono::steady_clock::now() >= deadline) {
            ReapLater(pid);
            return SHELL_EXECUTE_OK;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int PosixShell::StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
        return ENOENT;
    pid_t pid = 0;
    const int rc = StartProcess(argv, true, pid);
    if (rc == 0)
        ReapLater(pid);
    return rc;
}

int PosixShell::Spawn(const std::vector<std::string>& argv, int) {
    if (argv.empty() || argv[0].empty())
        return ERROR_FILE_NOT_FOUND;
    pid_t pid = 0;
    switch (StartProcess(argv, false, pid)) {
    case 0:
        ReapLater(pid);
        return static_cast<int>(WINEXEC_OK);
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return kErrorPathNotFound;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    default:
        return 0;
    }
}
