// WhiteList.txt: the allowed addresses, one per line, in code page 936 with CR LF ends.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <functional>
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
    // another opener, no permission, not a regular file of the user's own, a link, which is
    // never followed). `maxLines` below 0 reads them all.
    static ReadResult Load(LPCSTR path, std::vector<CString>& lines, Hold hold = Hold::Exclusive,
                           int maxLines = MaxLines);
    // Writes every line, however many, each followed by CR LF. The old file is replaced
    // only once the new one is complete: a failed save leaves it whole and returns false.
    static bool Write(LPCSTR path, const std::vector<CString>& lines);

    // How long a writer waits for another program's read, change and write of the file.
    static constexpr unsigned LockWaitMs = 2000;
    // The one way both programs change the file on disk, so that neither overwrites what the
    // other wrote a moment before: under the writers' lock on the file's folder, `change` gets
    // every line of the file as it is now, those past MaxLines too, so that a writer that
    // leaves them alone keeps them (none for a missing file), and edits them; when it
    // returns true they are written as Write does. False when the lock could not be had, the
    // file could not be read, `change` declined, or the write failed: the file is then as it
    // was. `lockWaitMs` is the wait for the lock; `busy`, when given, tells whether it was
    // another holder that kept it.
    static bool Update(LPCSTR path, const std::function<bool(std::vector<CString>&)>& change,
                       unsigned lockWaitMs = LockWaitMs, bool* busy = nullptr);

    enum class AddResult { Added, Present, Full, Failed, Busy };
    // `entry` as a new last line, through Update: Present when one of the lines the loader
    // takes already holds it (its ASCII letters in either case, blanks around it ignored), Full
    // when the loader's MaxLines are taken, Busy when another writer kept the lock for all of
    // `lockWaitMs`, Failed when Update fails otherwise.
    static AddResult Add(LPCSTR path, const CString& entry, unsigned lockWaitMs = LockWaitMs);
};
