// The allowed-address list as the extension needs it: the entries the control centre loads
// from WhiteList.txt in the install directory (settings/AllowedListFile, read the same way),
// code page 936 turned into UTF-8.
#pragma once

#include "platform/CString.h"

#include <string>
#include <vector>

class AllowedList {
public:
    // `lines` as the extension takes them, in order, as UTF-8; blank ones (empty, or spaces
    // and tabs only), which match nothing, are left out.
    static std::vector<std::string> Entries(const std::vector<CString>& lines);

    // The entries of WhiteList.txt in `directory`: its first lines, as many as the control
    // centre loads. A missing or unreadable file gives an empty list. The file is read
    // without a lock: the control centre reads it under a lock of its own that must not
    // fail because of us.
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
