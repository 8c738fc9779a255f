// The history log: every report line appended to Log.txt, under a date header with the
// first line of a run that reaches the file and whenever the Statistics list is empty.
#include "CMainDlg.h"

#include "pages/CStatsPage.h"
#include "settings/HistoryLog.h"

void CMainDlg::AppendLog(CString line) {
    if (m_saveLog == 0)
        return;
    // With no install directory known there is nowhere sensible to write.
    if (m_installDir.IsEmpty())
        return;
    // Held by another opener, a directory, a folder we may not write to or a full disk: this
    // line goes unlogged, silently, and the report is handled all the same. A header that
    // was lost with it goes with the next line that is written, so that no line of this run
    // lands under an older date.
    const bool header = m_logHeaderDue || m_tab.Statistics().m_list.GetCount() == 0;
    const bool written = HistoryLog::Append(m_installDir, line, header);
    m_logHeaderDue = header && !written;
}
