// The user's data folder by the XDG rules.
#pragma once

#include <string>

class DataDirectory {
public:
    // $XDG_DATA_HOME when it is an absolute path (the rules say to ignore a relative one),
    // else ~/.local/share with ~ from $HOME or, without it, the user's password entry; empty
    // when neither names an absolute folder.
    static std::string Get();
};
