#include "CFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr UINT AccessMask = 0x0003;
constexpr UINT ShareMask = 0x0070;

// Owns a descriptor until it is handed over, so every refusal below closes it.
class PendingDescriptor {
public:
    explicit PendingDescriptor(int fd) : m_fd(fd) {}
    PendingDescriptor(const PendingDescriptor&) = delete;
    PendingDescriptor& operator=(const PendingDescriptor&) = delete;
    ~PendingDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }
    int Release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace

CFile::~CFile() {
    CFile::Close();
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, bool* notFound) {
    Close();
    if (notFound)
        *notFound = false;
    if (!fileName || !*fileName)
        return FALSE;

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
    // It is cleared again below once the file is known.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (openFlags & AccessMask) {
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if (openFlags & modeCreate)
        flags |= O_CREAT;
    if (openFlags & osOwnRegularFileOnly)
        flags |= O_NOFOLLOW;
    // O_TRUNC is never given to open(): it would empty a file that another opener holds
    // before the lock below could refuse us. Truncation waits until the lock is ours.
    bool truncate = (openFlags & modeCreate) && !(openFlags & modeNoTruncate);

    if ((openFlags & osNoLock) && (openFlags & (AccessMask | modeCreate)) != modeRead)
        return FALSE;
    PendingDescriptor fd(::open(fileName, flags, 0600));
    if (fd.Get() < 0) {
        if (notFound)
            *notFound = errno == ENOENT || errno == ENOTDIR;
        return FALSE;
    }

    // A directory opens only for reading; opened for writing it has been refused already.
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || S_ISDIR(st.st_mode))
        return FALSE;
    if ((openFlags & (osRegularFileOnly | osOwnRegularFileOnly)) && !S_ISREG(st.st_mode))
        return FALSE;
    if ((openFlags & osOwnRegularFileOnly) && st.st_uid != ::geteuid())
        return FALSE;
    int status = ::fcntl(fd.Get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return FALSE;

    // Sharing with nobody takes the file exclusively. Sharing with everybody still takes
    // a shared lock, so that it is refused while someone holds the file exclusively and
    // itself refuses a later exclusive opener, as both would be on the design's platform.
    if (!(openFlags & osNoLock)) {
        int lock = (openFlags & ShareMask) == shareDenyNone ? LOCK_SH : LOCK_EX;
        int rc;
        do {
            rc = ::flock(fd.Get(), lock | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0)
            return FALSE;
    }

    // Devices such as /dev/null cannot be truncated and need not be.
    if (truncate && S_ISREG(st.st_mode) && ::ftruncate(fd.Get(), 0) != 0)
        return FALSE;

    m_fd = fd.Release();
    m_openFlags = openFlags;
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_fd < 0 || !buffer)
        return 0;
    auto* p = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

bool CFile::Write(const void* buffer, UINT count) {
    if (m_fd < 0 || (!buffer && count > 0))
        return false;
    const auto* p = static_cast<const char*>(buffer);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<UINT>(n);
    }
    return true;
}

std::uint64_t CFile::Seek(std::int64_t offset, UINT from) {
    if (m_fd < 0)
        return 0;
    int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
    off_t position = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

std::uint64_t CFile::GetLength() const {
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool CFile::SetLength(std::uint64_t length) {
    if (m_fd < 0 || length > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    int rc;
    do {
        rc = ::ftruncate(m_fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void CFile::Close() {
    if (m_fd < 0)
        return;
    // Closing the only descriptor of this open file also drops its lock.
    ::close(m_fd);
    m_fd = -1;
    m_openFlags = 0;
}
