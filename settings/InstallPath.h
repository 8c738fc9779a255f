// The install directory, as the installer registered it: the one place that reads, checks
// and writes it.
#pragma once

#include "platform/CString.h"

#include <string>

class InstallPath {
public:
    // Where the installer registers the directory, under HKEY_LOCAL_MACHINE.
    static constexpr char KeyPath[] = "Software\\Korvath\\velmora";
    static constexpr char ValueName[] = "InstallPath";
    // Bytes of the read buffer, terminator included: a longer value fails the read.
    static constexpr int BufferSize = 200;

    // Reads "InstallPath" under the program's key and returns true with `path` set. False,
    // with `path` untouched, when the key or the value cannot be read, the value does not
    // fit the buffer, or it names no directory the program could write its files into, or
    // one that another user owns or may write in: settings are then neither loaded nor
    // saved, rather than half written or shared.
    static bool Read(CString& path);

    // The value as stored, whatever it names and however long; false when there is none.
    // A value that is there but unusable is the user's to mend, not a first start's to
    // overwrite.
    static bool Stored(std::string& value);

    // Whether a path of this length can be read back.
    static bool Fits(const std::string& path) {
        return path.size() < static_cast<std::size_t>(BufferSize);
    }

    // Registers `path` (absolute, as given) in place of any value there; false when it does
    // not fit the read buffer or the store cannot be written.
    static bool Write(const std::string& path);
};
