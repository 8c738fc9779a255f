#include "DataDirectory.h"

#include "HomeDirectory.h"

#include <cstdlib>

std::string DataDirectory::Get() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return xdg;
    const std::string home = HomeDirectory::Get();
    // Without a home there is no user folder: never fall back to the root of the file system.
    if (home.empty() || home.front() != '/')
        return {};
    return home + "/.local/share";
}
