// A folder for files that hold what a user does (the history of blocked windows): only its
// owner may enter it.
#pragma once

#include <string>

class PrivateDirectory {
public:
    // Creates `path` with mode 0700 (less the umask) when nothing is there, after the folders
    // above it that are missing (made as any folder is). An existing folder keeps its mode.
    // True when `path` is a directory afterwards.
    static bool Make(const std::string& path);
};
