/*
 * Holds a menu as a tree of items and builds a QMenu from it only while it is shown. A menu must
 * first be opened by LoadMenu or CreatePopupMenu, which set the handle that AppendMenu and the
 * tracking methods require. TrackAndReturn gets the chosen id from the hook or the Qt menu, and
 * TrackPopupMenu posts it to the owner. Pop-ups are owned by their items, so destroying a menu
 * destroys everything below it.
 */
#include "CMenu.h"

#include "CWnd.h"
#include "Codec.h"
#include "NestedLoop.h"
#include "ResourceTable.h"
#include "User.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

namespace {

CMenu::PopupHook& PopupHookSlot() {
    static CMenu::PopupHook hook;
    return hook;
}

// Copies the tree recursively; each command carries its id as action data, which is how
// TrackAndReturn learns the choice at whatever depth it was made.
void Fill(QMenu& target, const CMenu& source) {
    for (UINT i = 0; i < source.GetMenuItemCount(); ++i) {
        const MenuItem* item = source.GetItem(static_cast<int>(i));
        if (item->separator) {
            target.addSeparator();
        } else if (item->popup) {
            QMenu* sub = target.addMenu(Codec::ToQt(item->text.str()));
            Fill(*sub, *item->popup);
        } else {
            QAction* action = target.addAction(Codec::ToQt(item->text.str()));
            action->setData(item->id);
            if (const auto* icon = reinterpret_cast<const QIcon*>(item->image))
                action->setIcon(*icon);
        }
    }
}

} // namespace

CMenu::CMenu() = default;

CMenu::~CMenu() {
    CMenu::DestroyMenu();
}

BOOL CMenu::CreatePopupMenu() {
    if (m_hMenu)
        return FALSE;
    // The handle is the object's own address and serves as the mark that the menu exists.
    m_hMenu = reinterpret_cast<HMENU>(this);
    return TRUE;
}

BOOL CMenu::LoadMenu(UINT resourceId) {
    if (m_hMenu)
        return FALSE;
    const MenuTemplate* tmpl = FindMenuResource(resourceId);
    if (!tmpl)
        return FALSE;
    m_hMenu = reinterpret_cast<HMENU>(this);
    CMenu* current = nullptr;
    for (int i = 0; i < tmpl->itemCount; ++i) {
        const MenuItemTemplate& t = tmpl->items[i];
        // Depth 0 opens a new pop-up and every deeper entry goes into the latest one, so depths 0,
        // 1, 1, 0, 1 give two pop-ups with two items and one. Entries before the first pop-up are
        // dropped.
        if (t.depth == 0) {
            MenuItem popup;
            popup.text = t.text;
            popup.popup = std::make_unique<CMenu>();
            popup.popup->CreatePopupMenu();
            // This pointer stays good when m_items grows, since only the owning unique_ptr moves,
            // not the menu it points to.
            current = popup.popup.get();
            m_items.push_back(std::move(popup));
        } else if (current) {
            current->AppendMenu(t.id == 0 ? MF_SEPARATOR : MF_STRING, t.id, t.text);
        }
    }
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCSTR text) {
    if (!m_hMenu)
        return FALSE;
    MenuItem item;
    item.separator = (flags & MF_SEPARATOR) != 0;
    if (!item.separator) {
        item.id = static_cast<UINT>(id);
        item.text = text ? text : "";
    }
    m_items.push_back(std::move(item));
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    m_items.clear();
    // With the handle cleared, the same object can be loaded or created again.
    m_hMenu = nullptr;
    return TRUE;
}

CMenu* CMenu::GetSubMenu(int position) const {
    const MenuItem* item = GetItem(position);
    return item ? item->popup.get() : nullptr;
}

UINT CMenu::GetMenuItemCount() const {
    return static_cast<UINT>(m_items.size());
}

UINT CMenu::GetMenuItemID(int position) const {
    const MenuItem* item = GetItem(position);
    if (!item)
        return 0xFFFFFFFF;
    return item->popup ? 0xFFFFFFFF : item->id;
}

CString CMenu::GetMenuString(int position) const {
    const MenuItem* item = GetItem(position);
    return item ? item->text : CString();
}

const MenuItem* CMenu::GetItem(int position) const {
    if (position < 0 || position >= static_cast<int>(m_items.size()))
        return nullptr;
    return &m_items[static_cast<std::size_t>(position)];
}

// Searches pop-ups depth first and returns the first match. The pointer leads into a menu's
// vector, so appending to that menu or destroying it may invalidate it.
MenuItem* CMenu::FindItemById(UINT id) {
    for (MenuItem& item : m_items) {
        if (item.popup) {
            if (MenuItem* found = item.popup->FindItemById(id))
                return found;
        } else if (!item.separator && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

UINT CMenu::TrackAndReturn(int x, int y) {
    if (!m_hMenu)
        return 0;
    if (PopupHookSlot())
        return PopupHookSlot()(*this, x, y);
    QMenu menu;
    Fill(menu, *this);
    // Lets the menu be closed from outside while its loop runs; when a nested loop is refused, the
    // result is the same as a dismissal.
    NestedLoop nested([&menu] { menu.close(); });
    if (nested.Refused())
        return 0;
    // exec runs a nested loop that keeps serving every window's timers.
    QAction* chosen = menu.exec(QPoint(x, y));
    return chosen ? chosen->data().toUInt() : 0;
}

BOOL CMenu::TrackPopupMenu(UINT, int x, int y, CWnd* owner, const RECT*) {
    if (!m_hMenu || !owner || !owner->m_hWnd)
        return FALSE;
    // The handle is copied before tracking because other code runs while the menu is open; the
    // owner object isn't touched afterwards.
    HWND target = owner->m_hWnd;
    UINT chosen = TrackAndReturn(x, y);
    if (chosen)
        ::PostMessage(target, WM_COMMAND, chosen, 0);
    // TRUE means the menu was tracked, even if it was dismissed and nothing was posted.
    return TRUE;
}

CMenu::PopupHook CMenu::SetPopupHookForTesting(PopupHook hook) {
    PopupHook previous = std::move(PopupHookSlot());
    PopupHookSlot() = std::move(hook);
    return previous;
}
