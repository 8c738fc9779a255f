// The history log: every report line appended to Log.txt, under a date header whenever
// the Statistics list is empty.
#include "CMainDlg.h"

#include "pages/CStatsPage.h"
#include "settings/HistoryLog.h"

void CMainDlg::AppendLog(CString line) {
    if (m_saveLog == 0)
        return;
    // With no install directory known there is nowhere sensible to write.
    if (m_installDir.IsEmpty())
        return;
    // Held by another opener, a directory, or a folder we may not write to: this line goes
    // unlogged, silently, and the report is handled all the same.
    HistoryLog::Append(m_installDir, line, m_tab.Statistics().m_list.GetCount() == 0);
}
