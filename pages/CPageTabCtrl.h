// The settings dialog's tab control: owns the three pages, lays them over its display
// area and keeps exactly one of them visible.
#pragma once

#include "platform/qt/CDialog.h"
#include "platform/qt/CTabCtrl.h"

class CGeneralPage;
class CStatsPage;
class CAllowedPage;

class CPageTabCtrl : public CTabCtrl {
public:
    // The pages, by their place among the tabs.
    enum Page { GeneralPage, StatisticsPage, AllowedPage, PageCount };

    CPageTabCtrl();
    ~CPageTabCtrl() override;

    void InitPages(CWnd* parent, CRect area);
    void PlacePages();
    // An int, not a Page: any index may come in, and one that names no page is ignored.
    void SelectPage(int index);

    // The pages by name; each lives as long as the control.
    CGeneralPage& General() const;
    CStatsPage& Statistics() const;
    CAllowedPage& Allowed() const;

    CDialog* m_pages[PageCount];
    int m_nCurrent = 0;
    int m_nPages;
    CRect m_rcArea;

protected:
    void OnSelchange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // Hides the page shown and shows the one of the control's focus item.
    void SwitchToFocusItem();
    bool IsPageIndex(int index) const { return index >= 0 && index < m_nPages; }
};
