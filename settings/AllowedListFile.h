// WhiteList.txt: the allowed addresses, one per line, in code page 936 with CR LF ends.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <vector>

class AllowedListFile {
public:
    // Entries beyond this many stay in the file but are not loaded.
    static constexpr int MaxLines = 99;

    // Replaces `lines` with the file's first MaxLines lines, each without its line end,
    // and returns true. False, with `lines` untouched, when the file is missing or
    // another opener holds it.
    static bool Read(LPCSTR path, std::vector<CString>& lines);

    enum class ReadResult { Loaded, Missing, Unreadable };
    // How the file is held while it is read: Exclusive, as the program reads it; Unlocked,
    // for a reader beside the program (the browser's host), so that the program's own read
    // never fails on its account. Either way the lines are the same: a save replaces the
    // file whole, by rename.
    enum class Hold { Exclusive, Unlocked };
    // As Read, telling a missing file from one that exists but could not be read (held by
    // another opener, no permission, not a regular file).
    static ReadResult Load(LPCSTR path, std::vector<CString>& lines, Hold hold = Hold::Exclusive);
    // Writes every line, however many, each followed by CR LF. The old file is replaced
    // only once the new one is complete: a failed save leaves it whole and returns false.
    static bool Write(LPCSTR path, const std::vector<CString>& lines);
};
