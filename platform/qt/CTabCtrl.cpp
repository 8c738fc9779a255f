/*
 * Forwards tab operations to the tab bar inside a TabControlWidget, found anew on each call;
 * without one, the methods return their failure value or a count of 0. Selections made here go
 * through SelectQuietly, so the parent isn't told of them.
 */
#include "CTabCtrl.h"

#include "Codec.h"
#include "TabControlWidget.h"

#include <QSignalBlocker>

namespace {
TabControlWidget* Tab(const CWnd* wnd) {
    return dynamic_cast<TabControlWidget*>(wnd->Widget());
}
} // namespace

LONG CTabCtrl::InsertItem(int index, LPCSTR text) {
    TabControlWidget* tab = Tab(this);
    if (!tab || index < 0)
        return -1;
    const bool first = tab->Tabs()->count() == 0;
    if (first)
        tab->SelectQuietly(-1);
    // The position really used: Qt appends when the index is past the end, so inserting at 9 among
    // two tabs returns 2.
    int at;
    {
        // The first tab becomes the current one as it is inserted: no choice of the user's,
        // so no TCN_SELCHANGE.
        const QSignalBlocker quiet(tab->Tabs());
        at = tab->Tabs()->insertTab(index, Codec::ToQt(text ? text : ""));
    }
    if (first)
        tab->SelectQuietly(0);
    tab->Layout();
    return at;
}

int CTabCtrl::GetItemCount() const {
    TabControlWidget* tab = Tab(this);
    return tab ? tab->Tabs()->count() : 0;
}

int CTabCtrl::GetCurSel() const {
    TabControlWidget* tab = Tab(this);
    return tab ? tab->Tabs()->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int index) {
    TabControlWidget* tab = Tab(this);
    if (!tab || index < 0 || index >= tab->Tabs()->count())
        return -1;
    const int previous = tab->Tabs()->currentIndex();
    tab->SelectQuietly(index);
    return previous;
}

int CTabCtrl::GetCurFocus() const {
    return GetCurSel();
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const {
    TabControlWidget* tab = Tab(this);
    if (!tab || !rect || index < 0 || index >= tab->Tabs()->count())
        return FALSE;
    // tabRect is relative to the tab bar, so the bar's position is added. The far edges are left
    // plus width and top plus height because QRect::right() is one less: left 5, width 40 gives
    // 45, not 44.
    QRect r = tab->Tabs()->tabRect(index).translated(tab->Tabs()->pos());
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}
