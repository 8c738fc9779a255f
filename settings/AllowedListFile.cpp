#include "AllowedListFile.h"

#include "platform/AtomicFile.h"
#include "platform/CStdioFile.h"

#include <string>

bool AllowedListFile::Read(LPCSTR path, std::vector<CString>& lines) {
    return Load(path, lines) == ReadResult::Loaded;
}

AllowedListFile::ReadResult AllowedListFile::Load(LPCSTR path, std::vector<CString>& lines,
                                                  Hold hold) {
    if (!path || !*path)
        return ReadResult::Missing;
    CStdioFile file;
    bool notFound = false;
    if (!file.Open(path,
                   CFile::modeRead | CFile::typeText | CFile::shareExclusive |
                       CFile::osRegularFileOnly | (hold == Hold::Unlocked ? CFile::osNoLock : 0),
                   &notFound))
        return notFound ? ReadResult::Missing : ReadResult::Unreadable;

    std::vector<CString> loaded;
    CString line;
    while (static_cast<int>(loaded.size()) < MaxLines && file.ReadString(line))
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
