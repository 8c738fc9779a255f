#include "DataDirectory.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string DataDirectory::Get() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env)
        home = env;
    else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    // Without a home there is no user folder: never fall back to the root of the file system.
    if (home.empty() || home.front() != '/')
        return {};
    return home + "/.local/share";
}
