// Log.txt: every handled report's line, grouped under date headers. Velmora never reads it
// back; the browser's history page does, through HistoryLogReader.
#pragma once

#include "platform/CString.h"

class HistoryLog {
public:
    // Appends `line` and CR LF to the file in `directory`, after today's date header when
    // `withDateHeader`. The file is held without sharing meanwhile. Silent: a file another
    // opener holds, one that is not a regular file of the user's own or cannot be made, a link
    // under the name (never followed), or a failed write loses this line only, and no part of
    // it stays behind. True when the line reached the file.
    static bool Append(const CString& directory, const CString& line, bool withDateHeader);
    // Empties the file in `directory`, only once it is ours and only if it is a regular file
    // of the user's own; a link under the name is left alone, and so is what it points to.
    static void Clear(const CString& directory);
};
