/*
 * Finds resources by identifier in the one table set through SetResourceTable. Each lookup picks
 * its array and count and leaves the scan to FindById. Nothing is copied, so the results point
 * into the program's table, which must outlive their use.
 */
#include "ResourceTable.h"

#include "platform/CString.h"

namespace {

const ResourceTable* g_table = nullptr;

// Scans in order, so the first of two equal identifiers wins; a null array counts as empty
// whatever its count says.
template <typename T> const T* FindById(const T* items, int count, UINT id) {
    for (int i = 0; items && i < count; ++i) {
        if (items[i].id == id)
            return &items[i];
    }
    return nullptr;
}

} // namespace

const ResourceTable* SetResourceTable(const ResourceTable* table) {
    const ResourceTable* previous = g_table;
    g_table = table;
    return previous;
}

const DialogTemplate* FindDialogResource(UINT id) {
    return g_table ? FindById(g_table->dialogs, g_table->dialogCount, id) : nullptr;
}

const MenuTemplate* FindMenuResource(UINT id) {
    return g_table ? FindById(g_table->menus, g_table->menuCount, id) : nullptr;
}

const ToolbarTemplate* FindToolbarResource(UINT id) {
    return g_table ? FindById(g_table->toolbars, g_table->toolbarCount, id) : nullptr;
}

const IconResource* FindIconResource(UINT id) {
    return g_table ? FindById(g_table->icons, g_table->iconCount, id) : nullptr;
}

LPCSTR FindStringResource(UINT id) {
    const StringResource* s =
        g_table ? FindById(g_table->strings, g_table->stringCount, id) : nullptr;
    return s ? s->text : nullptr;
}

BOOL CString::LoadString(UINT id) {
    LPCSTR text = FindStringResource(id);
    // An unknown identifier leaves the string's old text in place.
    if (!text)
        return FALSE;
    *this = CString(text);
    return TRUE;
}
