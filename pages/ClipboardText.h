// One line of 8-bit text onto the clipboard as CF_TEXT, as both list pages copy it.
#pragma once

#include "platform/CString.h"

class CWnd;

class ClipboardText {
public:
    // Opens the clipboard for `owner`, empties it and hands it `text` with its terminating
    // zero byte. Silent when the clipboard cannot be opened or the block cannot be had; the
    // clipboard is closed again on every path.
    static void Copy(CWnd& owner, const CString& text);
};
