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

    enum class Standing {
        Usable,
        Unusable,       // missing, not a directory, or not ours to write and search
        OthersMayWrite, // another user could plant or swap the files in it
        OthersOwn,      // it belongs to another user, who may change its mode at will
    };
    // What `path` (links followed) is worth as the folder of one user's files: Usable when it
    // is a directory of the effective user that the process may write and search, and that
    // nobody else may write in. A group's write counts as nobody else's only when the group
    // is the user's own: their effective group, with no other members listed.
    static Standing Check(const std::string& path);
};
