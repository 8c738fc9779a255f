/*
 * Picks the directory from the environment, then accepts it only after checking type, owner and
 * mode. Get checks the name; Open repeats the check on the descriptor, as the name may lead
 * elsewhere by then.
 */
#include "RuntimeDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A directory others can write to, or that belongs to someone else, could be used to
// plant or swap our named objects.
bool Acceptable(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A slash at the end would make lstat follow a link and so hide it from the check. The root keeps
// its only slash.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool Candidate(std::string& path) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        path = WithoutTrailingSlashes(runtime);
        return true;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && tmp[0] == '/') ? WithoutTrailingSlashes(tmp) : std::string("/tmp");
    // Avoids a doubled slash: the path becomes "/velmora-1000" for user 1000.
    if (base == "/")
        base.clear();
    path = base + "/velmora-" + std::to_string(::geteuid());
    // An existing entry of any kind passes here, and Get judges it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return true;
}

} // namespace

bool RuntimeDirectory::Get(std::string& path) {
    std::string candidate;
    if (!Candidate(candidate))
        return false;
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0 || !Acceptable(st))
        return false;
    path = candidate;
    return true;
}

int RuntimeDirectory::Open() {
    std::string path;
    if (!Get(path))
        return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !Acceptable(st)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
