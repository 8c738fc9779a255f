#include "ConfigDirectory.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string ConfigDirectory::Get() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return xdg;
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env)
        home = env;
    else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    return home + "/.config";
}
