#include "AtomicFile.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const { return m_fd; }
    bool Close() {
        if (m_fd < 0)
            return true;
        int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0;
    }

private:
    int m_fd;
};

std::string DirectoryOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The writer's process id in a name TemporaryName made from `base`; 0 for any other name.
pid_t WriterOf(std::string_view name, std::string_view base) {
    const std::string_view marker = ".tmp-";
    if (name.size() <= base.size() + marker.size() || name.substr(0, base.size()) != base ||
        name.substr(base.size(), marker.size()) != marker)
        return 0;
    name.remove_prefix(base.size() + marker.size());
    const std::string_view::size_type dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() - dash - 1 != 8)
        return 0;
    long pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
        pid = pid * 10 + (c - '0');
    }
    for (const char c : name.substr(dash + 1))
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return 0;
    return static_cast<pid_t>(pid);
}

std::string TemporaryName(const std::string& path) {
    static std::mt19937_64 generator{std::random_device{}()};
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".tmp-%d-%08llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFull));
    return path + suffix;
}

} // namespace

bool AtomicFile::Replace(const std::string& path, const std::string& content, unsigned mode) {
    if (path.empty() || path.back() == '/')
        return false;

    struct stat existing;
    // A link under the name is replaced, not written through: its target's mode is not ours.
    bool keepMode = ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

    std::string temporary;
    int fd = -1;
    // A name clash with another writer's temporary is retried with a new name, never reused.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = TemporaryName(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    static_cast<mode_t>(mode & 07777));
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    FileDescriptor file(fd);
    bool ok = WriteAll(file.Get(), content);
    if (ok && keepMode)
        ok = ::fchmod(file.Get(), existing.st_mode & 07777) == 0;
    if (ok)
        ok = ::fsync(file.Get()) == 0;
    // close() can report a delayed write error; a file that failed it is not trusted.
    ok = file.Close() && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }

    // The rename itself lives in the directory; without this it may not survive a power cut.
    int dirFd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        FileDescriptor directory(dirFd);
        ::fsync(directory.Get());
    }
    return true;
}

void AtomicFile::RemoveStaleTemporaries(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = DirectoryOf(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = WriterOf(entry->d_name, base);
        // Gone for good: no process has that id now.
        if (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}
