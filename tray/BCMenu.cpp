/*
 * Puts toolbar pictures on menu items by matching command ids; loading and destroying the menu
 * itself is left to CMenu.
 */
#include "BCMenu.h"

#include "platform/qt/Toolbar.h"

int BCMenu::m_themedDrawMode = 1;
int BCMenu::m_classicDrawMode = 0;

BCMenu::BCMenu() = default;

BCMenu::~BCMenu() {
    BCMenu::DestroyMenu();
}

BOOL BCMenu::LoadMenu(UINT resourceId) {
    return CMenu::LoadMenu(resourceId);
}

BOOL BCMenu::LoadToolbar(UINT toolbarId) {
    std::vector<std::pair<UINT, HICON>> images;
    if (!LoadToolbarImages(toolbarId, images))
        return FALSE;
    for (const auto& [id, image] : images) {
        // A button without a menu item of the same id is skipped, not a failure.
        if (MenuItem* item = FindItemById(id))
            item->image = image;
    }
    return TRUE;
}

BOOL BCMenu::DestroyMenu() {
    return CMenu::DestroyMenu();
}
