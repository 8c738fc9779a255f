// The menu kit of the tray menu: a menu whose items show a small picture, taken from a
// toolbar, beside their caption.
#pragma once

#include "platform/qt/CMenu.h"

class BCMenu : public CMenu {
public:
    BCMenu();
    ~BCMenu() override;

    // Class-wide drawing styles, shared by every menu of the kit: the first applies under a
    // themed desktop, the second elsewhere; 1 is the flat look, 0 the classic look.
    static void SetThemedDrawMode(int mode) { m_themedDrawMode = mode; }
    static void SetClassicDrawMode(int mode) { m_classicDrawMode = mode; }
    static int ThemedDrawMode() { return m_themedDrawMode; }
    static int ClassicDrawMode() { return m_classicDrawMode; }

    // Builds the menu from a menu resource; every item is drawn by the kit.
    BOOL LoadMenu(UINT resourceId);
    // Gives every item whose command id is a button of the toolbar that button's image
    // (none for a button whose picture is background only).
    BOOL LoadToolbar(UINT toolbarId);
    BOOL DestroyMenu() override;

private:
    static int m_themedDrawMode;
    static int m_classicDrawMode;
};
