// An exclusive lock that the writers of a directory's files take around a read, a change and
// a write, so that two programs' changes of one file cannot interleave. It is a flock on the
// directory itself: no lock file beside the data, and the kernel drops it with its process,
// however that ends.
#pragma once

#include <string>

class DirectoryLock {
public:
    // Waits up to `waitMs` milliseconds for the lock; never throws.
    DirectoryLock(const std::string& directory, unsigned waitMs);
    ~DirectoryLock(); // releases it

    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // False when the directory could not be opened or another holder kept the lock all along.
    bool Held() const { return m_fd >= 0; }
    // Not held because another holder kept it, not because the directory could not be opened.
    bool Busy() const { return m_busy; }

private:
    int m_fd = -1;
    bool m_busy = false;
};
