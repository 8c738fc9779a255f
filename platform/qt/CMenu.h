// A menu: built from a menu resource or item by item, shown with TrackPopupMenu. The
// items stay inspectable, so tests can check what a menu holds without showing it.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <functional>
#include <memory>
#include <vector>

class CWnd;

struct MenuItem {
    UINT id = 0; // 0 for a separator or a pop-up
    CString text;
    bool separator = false;
    HICON image = nullptr; // small picture beside the item, or none
    std::unique_ptr<class CMenu> popup;
};

class CMenu {
public:
    CMenu();
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;

    BOOL LoadMenu(UINT resourceId);
    BOOL CreatePopupMenu();
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr);
    virtual BOOL DestroyMenu();

    CMenu* GetSubMenu(int position) const;
    UINT GetMenuItemCount() const;
    const MenuItem* GetItem(int position) const;
    MenuItem* FindItemById(UINT id);
    // Tests read a menu's items back without showing it.
    UINT GetMenuItemID(int position) const; // 0 for a separator, 0xFFFFFFFF for a pop-up
    CString GetMenuString(int position) const;

    // Shows the menu as a pop-up at a screen position; a chosen command reaches the owner as
    // a posted WM_COMMAND. Returns when the menu closes.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    // Shows the menu and returns the command chosen (0: dismissed), posting nothing.
    UINT TrackAndReturn(int x, int y);

    // Tests answer pop-up menus without a person: the hook sees the menu and the position
    // and returns the command chosen (0: dismissed). Returns the previous hook.
    using PopupHook = std::function<UINT(CMenu& menu, int x, int y)>;
    static PopupHook SetPopupHookForTesting(PopupHook hook);

protected:
    std::vector<MenuItem> m_items;
};
