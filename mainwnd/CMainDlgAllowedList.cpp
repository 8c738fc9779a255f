// WhiteList.txt and the Allowed page. The browser's host adds entries to the file while the
// program runs; the page takes such a change on a timer of its own, by the file's stamp, and
// neither side's change is lost: the page's unsaved edits are merged with the file's change,
// on its reading and again, under the writers' lock, on its save.
#include "CMainDlg.h"

#include "pages/CAllowedPage.h"
#include "settings/AllowedListFile.h"
#include "settings/AllowedListMerge.h"
#include "settings/DataFiles.h"

std::vector<CString> CMainDlg::AllowedPageLines() const {
    const CListBox& list = m_tab.Allowed().m_list;
    std::vector<CString> lines;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString line;
        list.GetText(i, line);
        lines.push_back(line);
    }
    return lines;
}

void CMainDlg::ShowAllowedLines(const std::vector<CString>& lines) {
    CListBox& list = m_tab.Allowed().m_list;
    list.ResetContent();
    for (const CString& line : lines)
        list.AddString(line);
}

void CMainDlg::ReadAllowedList() {
    const CString listFile = DataFiles::AllowedList(m_installDir);
    // Stamped before the read: a file replaced during it is read again at the next look.
    m_allowedStamp = FileStamp::Of(listFile.str());
    std::vector<CString> lines;
    const AllowedListFile::ReadResult read = AllowedListFile::Load(listFile, lines);
    m_unreadAllowedList = read == AllowedListFile::ReadResult::Unreadable ? listFile : CString();
    if (read == AllowedListFile::ReadResult::Unreadable)
        m_allowedStamp = FileStamp(); // held by another program: tried again at the next look
    if (read != AllowedListFile::ReadResult::Loaded)
        return;

    const std::vector<CString> shown = AllowedPageLines();
    ShowAllowedLines(shown == m_allowedBase ? lines
                                            : AllowedListMerge::Merge(m_allowedBase, lines, shown));
    m_allowedBase = lines;
    m_block.listReloaded = 1;
    PublishControlBlock();
}

void CMainDlg::LookAtAllowedList() {
    if (m_installDir.IsEmpty() ||
        FileStamp::Of(DataFiles::AllowedList(m_installDir).str()) == m_allowedStamp)
        return;
    ReadAllowedList();
}

bool CMainDlg::SaveAllowedList(const CString& listFile, bool sameFile) {
    const std::vector<CString> mine = AllowedPageLines();
    std::vector<CString> saved;
    const bool written = AllowedListFile::Update(listFile, [&](std::vector<CString>& lines) {
        // Another folder's file was never the page's: the page replaces it, as it always did.
        // The file's lines past those the page took count as the file's own additions, so
        // they stay, after the page's.
        lines = AllowedListMerge::Merge(sameFile ? m_allowedBase : lines, lines, mine);
        saved = lines;
        return true;
    });
    if (!written)
        return false; // the edits stay unsaved on the page
    // The page shows what a load of the file shows.
    if (static_cast<int>(saved.size()) > AllowedListFile::MaxLines)
        saved.resize(AllowedListFile::MaxLines);
    m_allowedBase = saved;
    ShowAllowedLines(saved);
    return true;
}
