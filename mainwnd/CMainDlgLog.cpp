// The history log: every report line appended to Log.txt, under a date header whenever
// the Statistics list is empty.
#include "CMainDlg.h"

#include "pages/CStatsPage.h"
#include "platform/CFile.h"
#include "platform/CTime.h"

#include <cstdint>

void CMainDlg::AppendLog(CString line) {
    if (m_saveLog == 0)
        return;
    // With no install directory known there is nowhere sensible to write.
    if (m_installDir.IsEmpty())
        return;
    CString path = m_installDir;
    path += "/Log.txt";

    // Held by another opener, a directory, or a folder we may not write to: this line goes
    // unlogged, silently, and the report is handled all the same.
    // Only a regular file: a FIFO or a device could block the write for ever while the
    // record's mutex is held.
    constexpr UINT kFlags =
        CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary | CFile::osRegularFileOnly;
    CFile file;
    if (!file.Open(path, kFlags)) {
        // Never truncating: a file that appeared since the first try keeps its history.
        if (!file.Open(path, kFlags | CFile::modeCreate | CFile::modeNoTruncate))
            return;
    }
    const std::uint64_t oldLength = file.GetLength();
    if (file.SeekToEnd() != oldLength)
        return;

    auto* stats = dynamic_cast<CStatsPage*>(m_tab.m_pages[1]);
    CString text;
    if (stats && stats->m_list.GetCount() == 0) {
        text += CTime::GetCurrentTime().Format("%A, %B %d, %Y");
        text += "\r\n";
    }
    text += line;
    text += "\r\n";
    // A failed write (a full disk) loses this line only; the report is still handled. No
    // fragment may stay, or the next line would be glued to it: the file goes back to the
    // length it had, which nobody else can change while we hold it exclusively.
    if (!file.Write(text.GetString(), static_cast<UINT>(text.GetLength())))
        file.SetLength(oldLength);
    file.Close();
}
