// The help page: "help.htm" beside the executable, whatever the current directory; an
// installed program keeps it where Linux keeps such files, in ../share/velmora/ beside it.
#pragma once

#include "platform/CString.h"

class HelpPage {
public:
    static void Open();

    // The page to open for an executable in `directory` (ending in '/'): the one beside it
    // when it is there, else the shared one when that is there, else the one beside it.
    static CString Locate(const CString& directory);
};
