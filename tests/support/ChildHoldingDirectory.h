// Another process that holds the writers' lock on a directory for as long as this object
// lives (or for `holdMs`, when given), as the other program in the middle of its save would.
#pragma once

#include "platform/DirectoryLock.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class ChildHoldingDirectory {
public:
    explicit ChildHoldingDirectory(const std::string& directory, int holdMs = -1) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            DirectoryLock lock(directory, 0);
            const char held = lock.Held() ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            if (holdMs < 0)
                for (;;)
                    ::pause();
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = 'n';
        m_holding = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~ChildHoldingDirectory() { End(); }
    ChildHoldingDirectory(const ChildHoldingDirectory&) = delete;
    ChildHoldingDirectory& operator=(const ChildHoldingDirectory&) = delete;

    bool Holding() const { return m_holding; }

    // Kills the holder, as a crash would, and reaps it: the lock is free afterwards.
    void End() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_holding = false;
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};
