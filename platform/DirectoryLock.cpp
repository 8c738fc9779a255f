#include "DirectoryLock.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DirectoryLock::DirectoryLock(const std::string& directory, unsigned waitMs) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            m_busy = true;
            break;
        }
        // The holders keep it for a read and a write of a small file.
        struct timespec pause {
            0, 5 * 1000 * 1000
        };
        ::nanosleep(&pause, nullptr);
    }
    ::close(fd);
}

DirectoryLock::~DirectoryLock() {
    if (m_fd >= 0)
        ::close(m_fd); // the lock goes with the descriptor
}
