#include "DirectoryLock.h"

#include "ExclusiveFlock.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

DirectoryLock::DirectoryLock(const std::string& directory, unsigned waitMs) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The holders keep it for a read and a write of a small file.
    switch (
        ExclusiveFlock::Take(fd, std::chrono::milliseconds(waitMs), std::chrono::milliseconds(5))) {
    case ExclusiveFlock::Outcome::Taken:
        m_fd = fd;
        return;
    case ExclusiveFlock::Outcome::Busy:
        m_busy = true;
        break;
    case ExclusiveFlock::Outcome::Failed:
        break;
    }
    ::close(fd);
}

DirectoryLock::~DirectoryLock() {
    if (m_fd >= 0)
        ::close(m_fd); // the lock goes with the descriptor
}
