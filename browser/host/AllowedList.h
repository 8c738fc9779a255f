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
    // `directory` is set to the directory read from, or emptied.
    static std::vector<std::string> Read(std::string& directory);
    static std::vector<std::string> Read() {
        std::string directory;
        return Read(directory);
    }

    // Tells one version of WhiteList.txt in `directory` from another (its time and size);
    // empty when there is no such file. A change means the list is worth reading again,
    // even when another peer was first to take the record's re-read mark.
    static std::string Stamp(const std::string& directory);
};
