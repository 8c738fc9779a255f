// The menu kit of the tray menu: a menu whose items show a small picture, taken from a
// toolbar, beside their caption.
#pragma once

#include "platform/CMenu.h"

class BCMenu : public CMenu {
public:
    BCMenu();
    ~BCMenu() override;

    // Class-wide drawing styles: the first applies under a themed desktop, the second
    // elsewhere; 1 is the flat look, 0 the classic look.
    static void SetMenuDrawMode(int themedMode) { xp_drawmode = themedMode; }
    static void SetMenuDrawModeClassic(int classicMode) { original_drawmode = classicMode; }
    static int xp_drawmode;
    static int original_drawmode;

    // Builds the menu from a menu resource; every item is drawn by the kit.
    BOOL LoadMenu(UINT resourceId);
    // Gives every item whose command id is a button of the toolbar that button's image.
    BOOL LoadToolbar(UINT toolbarId);
    BOOL DestroyMenu() override;
};
