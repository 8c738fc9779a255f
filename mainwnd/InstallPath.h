// The install directory, as the installer registered it.
#pragma once

#include "platform/CString.h"

class InstallPath {
public:
    // Reads "InstallPath" under the program's key (at most 200 bytes with its zero);
    // false, with `path` untouched, when the key or the value cannot be read.
    static bool Read(CString& path);
};
