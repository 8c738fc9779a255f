// Opens an address or a file in the user's associated program.
#pragma once

#include "platform/Registry.h"
#include "platform/qt/CStatic.h"

class CLinkStatic : public CStatic {
public:
    // The shell's "open" first (an address that is neither an existing path nor has a
    // scheme, such as "www.example.com", as "http://" + address); when it refuses, the
    // program registered for ".htm" pages with the address as one argument. Returns the shell's
    // result (>32 on success) or, when the fallback ran, the start's result (>31 on success).
    static int OpenAddress(LPCSTR address, int showCommand);
    // The default value of a key; 0 on success, the registry's error code otherwise.
    static LONG ReadDefaultValue(HKEY root, LPCSTR subKey, LPSTR value);
};
