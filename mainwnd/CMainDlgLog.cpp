// The history log: every report line appended to Log.txt, under a date header whenever
// the Statistics list is empty.
#include "CMainDlg.h"

#include "pages/CStatsPage.h"
#include "platform/CFile.h"
#include "platform/CTime.h"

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
    CFile file;
    if (!file.Open(path, CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary)) {
        // Never truncating: a file that appeared since the first try keeps its history.
        if (!file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite |
                                 CFile::shareExclusive | CFile::typeBinary))
            return;
    }
    file.SeekToEnd();

    auto* stats = dynamic_cast<CStatsPage*>(m_tab.m_pages[1]);
    CString text;
    if (stats && stats->m_list.GetCount() == 0) {
        text += CTime::GetCurrentTime().Format("%A, %B %d, %Y");
        text += "\r\n";
    }
    text += line;
    text += "\r\n";
    // A failed write (a full disk) loses this line only; the report is still handled.
    file.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
    file.Close();
}
