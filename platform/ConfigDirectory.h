// The user's configuration folder by the XDG rules.
#pragma once

#include <string>

class ConfigDirectory {
public:
    // $XDG_CONFIG_HOME when it is an absolute path (the rules say to ignore a relative one),
    // else ~/.config with ~ from $HOME or, without it, the user's password entry.
    static std::string Get();
};
