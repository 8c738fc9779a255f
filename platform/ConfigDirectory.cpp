/*
 * Takes an absolute path from the environment as it stands, else builds on HomeDirectory::Get().
 */
#include "ConfigDirectory.h"

#include "HomeDirectory.h"

#include <cstdlib>

std::string ConfigDirectory::Get() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return xdg;
    return HomeDirectory::Get() + "/.config";
}
