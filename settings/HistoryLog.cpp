#include "HistoryLog.h"

#include "DataFiles.h"
#include "platform/CFile.h"
#include "platform/CTime.h"

#include <cstdint>

bool HistoryLog::Append(const CString& directory, const CString& line, bool withDateHeader) {
    const CString path = DataFiles::History(directory);
    // Only a regular file: a FIFO or a device could block the write for ever while the
    // record's mutex is held. Only our own, never through a link: the lines come from web
    // pages, and must not land in a file the link was planted to reach.
    constexpr UINT kFlags = CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary |
                            CFile::osOwnRegularFileOnly;
    CFile file;
    if (!file.Open(path, kFlags)) {
        // Never truncating: a file that appeared since the first try keeps its history.
        if (!file.Open(path, kFlags | CFile::modeCreate | CFile::modeNoTruncate))
            return false;
    }
    const std::uint64_t oldLength = file.GetLength();
    if (file.SeekToEnd() != oldLength)
        return false;

    CString text;
    if (withDateHeader) {
        text += CTime::GetCurrentTime().Format("%A, %B %d, %Y");
        text += "\r\n";
    }
    text += line;
    text += "\r\n";
    // No fragment may stay, or the next line would be glued to it: the file goes back to the
    // length it had, which nobody else can change while we hold it exclusively.
    const bool written = file.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
    if (!written)
        file.SetLength(oldLength);
    file.Close();
    return written;
}

void HistoryLog::Clear(const CString& directory) {
    // Cutting a file is a write here, so it is opened for writing though nothing is written.
    CFile file;
    if (file.Open(DataFiles::History(directory), CFile::modeCreate | CFile::modeWrite |
                                                     CFile::shareExclusive | CFile::typeBinary |
                                                     CFile::osOwnRegularFileOnly))
        file.Close();
}
