/*
 * Reads the allowed list and changes it on disk. An addition runs from Add through Update, which
 * loads the lines, lets the callback edit them and writes them back, all under one lock on the
 * folder. Load and Write do not take that lock themselves, so code that edits what it has read
 * goes through Update.
 */
#include "AllowedListFile.h"

#include "platform/AtomicFile.h"
#include "platform/CStdioFile.h"
#include "platform/DirectoryLock.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace {

std::string FolderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // For "/list.txt" the slash is at 0 and the part before it would be empty, so the root is
    // named outright.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string_view Trimmed(std::string_view text) {
    const std::string_view::size_type first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only ASCII letters fold: a double-byte character's bytes never meet an ASCII entry's.
bool SameEntry(std::string_view a, std::string_view b) {
    a = Trimmed(a);
    b = Trimmed(b);
    // With both ends given, entries of different length compare unequal and neither is read past
    // its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

} // namespace

bool AllowedListFile::Read(LPCSTR path, std::vector<CString>& lines) {
    return Load(path, lines) == ReadResult::Loaded;
}

AllowedListFile::ReadResult AllowedListFile::Load(LPCSTR path, std::vector<CString>& lines,
                                                  Hold hold, int maxLines) {
    if (!path || !*path)
        return ReadResult::Missing;
    CStdioFile file;
    bool notFound = false;
    if (!file.Open(path,
                   CFile::modeRead | CFile::typeText | CFile::shareExclusive |
                       CFile::osOwnRegularFileOnly | (hold == Hold::Unlocked ? CFile::osNoLock : 0),
                   &notFound))
        return notFound ? ReadResult::Missing : ReadResult::Unreadable;

    std::vector<CString> loaded;
    CString line;
    // The count is tested first, so with a limit of 99 the 100th line is not even read.
    while ((maxLines < 0 || static_cast<int>(loaded.size()) < maxLines) && file.ReadString(line))
        loaded.push_back(line);
    lines = std::move(loaded);
    return ReadResult::Loaded;
}

bool AllowedListFile::Write(LPCSTR path, const std::vector<CString>& lines) {
    if (!path || !*path)
        return false;
    std::string content;
    for (const CString& line : lines) {
        content += line.str();
        content += "\r\n";
    }
    // A new file renamed over the old one: truncating first would lose the user's list
    // whenever the save fails half way.
    return AtomicFile::Replace(path, content, 0600);
}

bool AllowedListFile::Update(LPCSTR path, const std::function<bool(std::vector<CString>&)>& change,
                             unsigned lockWaitMs, bool* busy) {
    if (busy)
        *busy = false;
    if (!path || !*path)
        return false;
    // Held until this function returns, so the read, the change and the rename happen under one
    // lock.
    const DirectoryLock lock(FolderOf(path), lockWaitMs);
    if (!lock.Held()) {
        if (busy)
            *busy = lock.Busy();
        return false;
    }
    // No writer is between its write and its rename now: a temporary is a dead one's.
    AtomicFile::RemoveStaleTemporaries(path);
    // Unlocked: the program's own exclusive read must never fail on account of a writer.
    std::vector<CString> lines;
    // A missing file goes on with no lines, so a first entry creates it. An unreadable one must
    // stop here, or the write would replace the user's list with the new entry alone. The -1 loads
    // the lines past MaxLines too, which the write would otherwise drop.
    if (Load(path, lines, Hold::Unlocked, -1) == ReadResult::Unreadable)
        return false;
    return change(lines) && Write(path, lines);
}

AllowedListFile::AddResult AllowedListFile::Add(LPCSTR path, const CString& entry,
                                                unsigned lockWaitMs) {
    // Failed also serves as "no objection yet": it stays when the entry is appended, so if Update
    // then fails, it is already the right answer.
    AddResult result = AddResult::Failed;
    const auto addTo = [&](std::vector<CString>& lines) {
        // Only the loaded lines count: an entry past them allows nothing.
        const auto loaded = lines.begin() + std::min<std::ptrdiff_t>(lines.size(), MaxLines);
        if (std::any_of(lines.begin(), loaded,
                        [&](const CString& line) { return SameEntry(line.str(), entry.str()); }))
            result = AddResult::Present;
        else if (static_cast<int>(lines.size()) >= MaxLines)
            result = AddResult::Full;
        else
            lines.push_back(entry);
        return result == AddResult::Failed;
    };
    bool busy = false;
    if (Update(path, addTo, lockWaitMs, &busy))
        return AddResult::Added;
    return busy ? AddResult::Busy : result;
}
