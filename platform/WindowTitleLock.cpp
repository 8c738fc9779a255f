/*
 * Maps a window title to a lock file in the runtime directory and uses flock on it to show other
 * processes that the window exists. The constructor creates the file and keeps the locked
 * descriptor open for the object's life. IsTaken opens the file separately and probes it with a
 * shared lock, which it drops at once by closing.
 */
#include "WindowTitleLock.h"

#include "ExclusiveFlock.h"
#include "RuntimeDirectory.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Leaves room under NAME_MAX for the prefix and the hash.
constexpr std::size_t MaxEscapedLength = 200;

bool IsPlain(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool IsOurs(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

int OpenLockFile(const std::string& title, int flags) {
    int dir = RuntimeDirectory::Open();
    if (dir < 0)
        return -1;
    // A symbolic link in the file's place makes the open fail, and O_NONBLOCK keeps a FIFO there
    // from blocking it.
    int fd = ::openat(dir, WindowTitleLock::FileName(title).c_str(),
                      flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    ::close(dir);
    if (fd >= 0 && !IsOurs(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string WindowTitleLock::FileName(const std::string& title) {
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : title) {
        if (escaped.size() >= MaxEscapedLength)
            break;
        if (IsPlain(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0xF];
        }
    }
    std::string name = "window-" + escaped;
    // The last escape can take the text to 202 characters, so the longest name is 7 + 202 + 17 =
    // 226. A '~' in a title is itself escaped, which keeps hashed names apart from plain ones.
    if (escaped.size() >= MaxEscapedLength) {
        std::uint64_t hash = 1469598103934665603ull; // FNV-1a
        for (unsigned char c : title) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        char tail[24];
        std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
        name += tail;
    }
    return name;
}

WindowTitleLock::WindowTitleLock(const std::string& title) {
    int fd = OpenLockFile(title, O_RDWR | O_CREAT);
    if (fd < 0)
        return;
    // IsTaken probes with a brief shared lock; a few quick retries keep such a probe from
    // making a window lose its title.
    using std::chrono::milliseconds;
    if (ExclusiveFlock::Take(fd, milliseconds(18), milliseconds(2)) ==
        ExclusiveFlock::Outcome::Taken) {
        m_fd = fd;
        return;
    }
    ::close(fd);
}

WindowTitleLock::~WindowTitleLock() {
    // The file stays: removing it could let two holders lock two different files.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WindowTitleLock::Held() const {
    return m_fd >= 0;
}

bool WindowTitleLock::IsTaken(const std::string& title) {
    // Without O_CREAT, a title that was never locked has no file, and the failed open means not
    // taken.
    int fd = OpenLockFile(title, O_RDONLY);
    if (fd < 0)
        return false;
    // Shared, so that two probes at once do not take each other for a holder.
    bool taken = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return taken;
}
