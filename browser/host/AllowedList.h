// The allowed-address list as the extension needs it: WhiteList.txt from the install
// directory, code page 936 turned into UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class AllowedList {
public:
    // Bytes read from the file at most: more than any message to the browser may carry.
    static constexpr std::size_t MaxFileBytes = 2 * 1024 * 1024;

    // The lines of `cp936Text` in order, as UTF-8, without their CR LF or LF ends; blank
    // lines (empty, or spaces and tabs only) are left out.
    static std::vector<std::string> Parse(const std::string& cp936Text);

    // Reads and parses WhiteList.txt in `directory`. A missing or unreadable file gives an
    // empty list (the control centre shows none then either). The file is opened without
    // a lock: the control centre replaces it by rename and reads it under a lock of its
    // own that must not fail because of us.
    static std::vector<std::string> ReadFrom(const std::string& directory);

    // The same for the registered install directory; empty when none is registered.
    static std::vector<std::string> Read();
};
