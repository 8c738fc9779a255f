/*
 * Checks the file type with stat, then the permissions with access, which goes by the real user
 * ID.
 */
#include "IsWritableDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

bool IsWritableDirectory(LPCSTR path) {
    if (!path || !*path)
        return false;
    struct stat info {};
    if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return ::access(path, W_OK | X_OK) == 0;
}
