// The user's home folder, as the XDG folders are found from it.
#pragma once

#include <string>

class HomeDirectory {
public:
    // $HOME when set, else the user's password entry; empty when neither names a folder.
    static std::string Get();
};
