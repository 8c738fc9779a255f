/*
 * An empty HOME counts as unset; the password entry is that of the effective user.
 */
#include "HomeDirectory.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string HomeDirectory::Get() {
    if (const char* env = std::getenv("HOME"); env && *env)
        return env;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}
