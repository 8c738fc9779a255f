// Whether a path names a directory this process may create files in.
#pragma once

#include "WinTypes.h"

// True when `path` is an existing directory (links followed) that the process may write
// and search. Empty or null paths are not directories.
bool IsWritableDirectory(LPCSTR path);
