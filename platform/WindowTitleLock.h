// Marks a titled top-level window as existing, for every process of the user: the window
// holds an exclusive lock on a file named after its title in the runtime directory. The
// lock dies with its process, so a crashed copy never hides a later one.
#pragma once

#include <string>

class WindowTitleLock {
public:
    explicit WindowTitleLock(const std::string& title); // tries to take the lock; never throws
    ~WindowTitleLock();                                 // releases it

    WindowTitleLock(const WindowTitleLock&) = delete;
    WindowTitleLock& operator=(const WindowTitleLock&) = delete;

    bool Held() const;
    static bool IsTaken(const std::string& title); // true when some live process holds it

    // The lock file's name for `title`: "window-" and the title with every byte outside
    // [A-Za-z0-9_-] percent-escaped; a title too long for one file name is cut and followed
    // by a hash of the whole title.
    static std::string FileName(const std::string& title);

private:
    int m_fd = -1;
};
