#include "CString.h"
#include "ResourceTypes.h"

#include <QtGlobal>

#include <cstring>

// The compiled-in images (res/resources.qrc) sit in a static library, where nothing would
// pull their registration into a program; naming it here, beside the tables that point at
// the images, links it in and registers it before any window is made.
static int RegisterImageBundle() {
    Q_INIT_RESOURCE(resources);
    return 0;
}
static const int g_imageBundleRegistered = RegisterImageBundle();

namespace {

template <typename T> const T* FindById(const T* items, int count, UINT id) {
    for (int i = 0; i < count; ++i) {
        if (items[i].id == id)
            return &items[i];
    }
    return nullptr;
}

} // namespace

const DialogTemplate* FindDialogResource(UINT id) {
    return FindById(g_resourceTable.dialogs, g_resourceTable.dialogCount, id);
}

const MenuTemplate* FindMenuResource(UINT id) {
    return FindById(g_resourceTable.menus, g_resourceTable.menuCount, id);
}

const ToolbarTemplate* FindToolbarResource(UINT id) {
    return FindById(g_resourceTable.toolbars, g_resourceTable.toolbarCount, id);
}

const IconResource* FindIconResource(UINT id) {
    return FindById(g_resourceTable.icons, g_resourceTable.iconCount, id);
}

LPCSTR FindStringResource(UINT id) {
    const StringResource* s = FindById(g_resourceTable.strings, g_resourceTable.stringCount, id);
    return s ? s->text : nullptr;
}

BOOL CString::LoadString(UINT id) {
    LPCSTR text = FindStringResource(id);
    if (!text)
        return FALSE;
    *this = CString(text);
    return TRUE;
}
