/*
 * Sets up and judges folders meant for one user's files. Make ensures that a directory exists, but
 * a true result says nothing about who owns it or who may write in it. Check answers that from the
 * folder's current owner and mode.
 */
#include "PrivateDirectory.h"

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// The user's private group, as Debian makes one for each user: no member besides them.
bool OwnGroup(gid_t gid) {
    if (gid != ::getegid())
        return false;
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    // The member list ends with a null pointer, so a null first entry means that it is empty.
    return !found->gr_mem || !found->gr_mem[0];
}

} // namespace

bool PrivateDirectory::Make(const std::string& path) {
    std::string dir = path;
    // "a/b/" names b: its parent is a, not b itself.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (dir.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(dir).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec); // what failed shows below
    // EEXIST may also stand for a plain file of that name; the stat below tells the two apart.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PrivateDirectory::Standing PrivateDirectory::Check(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Standing::Unusable;
    if (st.st_uid != ::geteuid())
        return Standing::OthersOwn;
    // Mode 0775 passes when the group is the user's own; 0777 never does.
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !OwnGroup(st.st_gid)))
        return Standing::OthersMayWrite;
    return ::access(path.c_str(), W_OK | X_OK) == 0 ? Standing::Usable : Standing::Unusable;
}
