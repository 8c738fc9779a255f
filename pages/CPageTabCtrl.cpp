/*
 * Creates the page objects up front, while their windows come only with InitPages, which has to
 * run before a page is shown, placed or selected. A tab change comes in through OnSelchange or
 * SelectPage; both end in SwitchToFocusItem, which swaps the visible page and moves m_nCurrent
 * along with it.
 */
#include "CPageTabCtrl.h"

#include "CAllowedPage.h"
#include "CGeneralPage.h"
#include "CStatsPage.h"
#include "res/ResourceIds.h"

BEGIN_MESSAGE_MAP(CPageTabCtrl, CTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelchange)
END_MESSAGE_MAP()

CPageTabCtrl::CPageTabCtrl() {
    m_pages[GeneralPage] = new CGeneralPage();
    m_pages[StatisticsPage] = new CStatsPage();
    m_pages[AllowedPage] = new CAllowedPage();
    m_nPages = PageCount;
}

CPageTabCtrl::~CPageTabCtrl() {
    for (int i = 0; i < m_nPages; ++i)
        delete m_pages[i];
}

// The constructor puts each page at its place, and nothing moves them.
CGeneralPage& CPageTabCtrl::General() const {
    return static_cast<CGeneralPage&>(*m_pages[GeneralPage]);
}

CStatsPage& CPageTabCtrl::Statistics() const {
    return static_cast<CStatsPage&>(*m_pages[StatisticsPage]);
}

CAllowedPage& CPageTabCtrl::Allowed() const {
    return static_cast<CAllowedPage&>(*m_pages[AllowedPage]);
}

void CPageTabCtrl::InitPages(CWnd* parent, CRect area) {
    m_nCurrent = GeneralPage;
    // Filled by the same enum values as m_pages, so the loop below pairs each page with its own
    // template.
    UINT templates[PageCount] = {};
    templates[GeneralPage] = IDD_GENERAL;
    templates[StatisticsPage] = IDD_STATS;
    templates[AllowedPage] = IDD_ALLOWED;
    for (int i = 0; i < m_nPages; ++i)
        m_pages[i]->Create(templates[i], parent);
    m_pages[0]->ShowWindow(SW_SHOW);
    for (int i = 1; i < m_nPages; ++i)
        m_pages[i]->ShowWindow(SW_HIDE);
    // Stored before the call, since PlacePages takes its rectangle from m_rcArea.
    m_rcArea = area;
    PlacePages();
}

void CPageTabCtrl::PlacePages() {
    const int x = m_rcArea.left + 2;
    const int y = m_rcArea.top + 4;
    // The insets leave a small margin: an area from (0, 0) to (400, 300) gives a page at (2, 4),
    // 397 wide and 294 high, ending 1 short of the right edge and 2 short of the bottom.
    const int width = m_rcArea.right - m_rcArea.left - 3;
    const int height = m_rcArea.bottom - m_rcArea.top - 6;
    m_pages[0]->SetWindowPos(&wndTop, x, y, width, height, SWP_SHOWWINDOW);
    for (int i = 1; i < m_nPages; ++i)
        m_pages[i]->SetWindowPos(&wndTop, x, y, width, height, SWP_HIDEWINDOW);
}

void CPageTabCtrl::SelectPage(int index) {
    // An index that names no page changes nothing: it never reaches the page array.
    if (!IsPageIndex(index))
        return;
    SetCurSel(index);
    if (GetCurFocus() == m_nCurrent)
        return;
    SwitchToFocusItem();
}

void CPageTabCtrl::OnSelchange(NMHDR*, LRESULT* result) {
    if (GetCurFocus() != m_nCurrent)
        SwitchToFocusItem();
    *result = 0;
}

void CPageTabCtrl::SwitchToFocusItem() {
    const int focus = GetCurFocus();
    // Both values index m_pages below, so a focus of -1, with no item focused, leaves the shown
    // page as it is.
    if (!IsPageIndex(focus) || !IsPageIndex(m_nCurrent))
        return;
    m_pages[m_nCurrent]->ShowWindow(SW_HIDE);
    m_nCurrent = focus;
    m_pages[m_nCurrent]->ShowWindow(SW_SHOW);
}
