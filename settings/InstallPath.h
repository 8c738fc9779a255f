// The install directory, as the installer registered it.
#pragma once

#include "platform/CString.h"

class InstallPath {
public:
    // Where the installer registers the directory, under HKEY_LOCAL_MACHINE.
    static constexpr char KeyPath[] = "Software\\Korvath\\velmora";
    static constexpr char ValueName[] = "InstallPath";
    // Bytes of the read buffer, terminator included: a longer value fails the read.
    static constexpr int BufferSize = 200;

    // Reads "InstallPath" under the program's key and returns true with `path` set. False,
    // with `path` untouched, when the key or the value cannot be read, the value does not
    // fit the buffer, or it names no directory the program could write its files into:
    // settings are then neither loaded nor saved, rather than half written.
    static bool Read(CString& path);
};
