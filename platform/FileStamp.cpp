/*
 * Fills a stamp from one stat call, which follows links, so a link is judged by its target.
 */
#include "FileStamp.h"

#include <sys/stat.h>

namespace {

long long Nanoseconds(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

FileStamp FileStamp::Of(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.m_exists = true;
    stamp.m_device = st.st_dev;
    stamp.m_inode = st.st_ino;
    stamp.m_size = st.st_size;
    stamp.m_modified = Nanoseconds(st.st_mtim);
    // Moves even when a writer sets the modification time back afterwards.
    stamp.m_changed = Nanoseconds(st.st_ctim);
    return stamp;
}
