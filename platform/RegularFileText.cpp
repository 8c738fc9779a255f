/*
 * Opens a file, checks on the open descriptor that it is acceptable, then reads it to the end.
 * Checking the descriptor and not the name means the file checked is the file read, even if the
 * name is changed meanwhile.
 */
#include "RegularFileText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileText::Result RegularFileText::Read(const std::string& path, std::string& content,
                                              Whose whose) {
    content.clear();
    const bool ownOnly = whose == Whose::OwnOnly;
    // O_NONBLOCK: a FIFO under the name must not hold the open until a writer comes.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (ownOnly ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (errno == ENOENT)
            return Result::Missing;
        return errno == ENOTDIR ? Result::NoDirectory : Result::Failed;
    }
    struct stat st;
    int status = -1;
    // O_NONBLOCK served only the open, so it is cleared once the file is known to be regular.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (ownOnly && st.st_uid != ::geteuid()) ||
        (status = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return Result::Failed;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            // Drops the part already read, so a caller can't take it for the whole file.
            content.clear();
            return Result::Failed;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Result::Read;
}
