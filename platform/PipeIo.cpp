/*
 * Wraps poll, read and write on raw descriptors; only the whole-buffer write retries after a
 * signal, while waits and reads hand the interruption back to the caller.
 */
#include "PipeIo.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

PipeIo::Wait PipeIo::WaitReadable(int fd, int timeoutMs) {
    struct pollfd entry {};
    entry.fd = fd;
    entry.events = POLLIN;
    // A negative timeout would make poll wait without end, so it becomes 0, a mere look.
    const int rc = ::poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (rc < 0)
        return errno == EINTR ? Wait::Interrupted : Wait::Failed;
    if (rc == 0)
        return Wait::TimedOut;
    // A hang-up or error still has to be read to learn that the input has ended.
    return Wait::Readable;
}

long PipeIo::ReadSome(int fd, char* buffer, std::size_t size) {
    return static_cast<long>(::read(fd, buffer, size));
}

bool PipeIo::WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After a partial write, say 3 of 10 bytes, the next pass starts at offset 3 with 7 left.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void PipeIo::IgnoreBrokenPipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}
