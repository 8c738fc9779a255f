/*
 * Implements the clipboard and global memory calls on top of Qt's clipboard. A caller opens the
 * clipboard, empties it, fills a locked block, hands the block over and closes again. The open
 * flag guards emptying and handing over, and a block handed over stays alive until the clipboard
 * is emptied or gets another one.
 */
#include "Clipboard.h"

#include "Codec.h"
#include "platform/KernelObject.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>
#include <new>
#include <vector>

namespace {

struct GlobalBlock : KernelObject {
    std::vector<char> bytes;
    int locks = 0;
    bool ownedByClipboard = false;
};

// Liveness is checked first because the cast reads the object; a live object of another kind gives
// null.
GlobalBlock* AsBlock(HANDLE handle) {
    if (!KernelObject::IsLive(handle))
        return nullptr;
    return dynamic_cast<GlobalBlock*>(handle);
}

// The user-interface thread alone comes here, as on the design's platform.
bool g_open = false;
// The block last handed over; the clipboard frees it when its contents are replaced.
GlobalBlock* g_held = nullptr;
// Number of coming GlobalAlloc calls that are to fail; each failure lowers it by one.
int g_allocFailures = 0;

// Qt's clipboard needs a GUI application, so a process with none, or with only a core application,
// gets null.
QClipboard* SystemClipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

void ReleaseHeld() {
    delete g_held;
    g_held = nullptr;
}

} // namespace

BOOL OpenClipboard(HWND) {
    if (g_open || !SystemClipboard())
        return FALSE;
    g_open = true;
    return TRUE;
}

BOOL EmptyClipboard() {
    QClipboard* clipboard = SystemClipboard();
    if (!g_open || !clipboard)
        return FALSE;
    ReleaseHeld();
    clipboard->clear(QClipboard::Clipboard);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    QClipboard* clipboard = SystemClipboard();
    GlobalBlock* block = AsBlock(data);
    if (!g_open || !clipboard || format != CF_TEXT || !block || block->ownedByClipboard)
        return nullptr;
    const char* bytes = block->bytes.data();
    const std::size_t size = block->bytes.size();
    // An empty block may have no data pointer, so the search is skipped for it. Five bytes "ab",
    // zero, "cd" give length 2.
    const void* zero = size ? std::memchr(bytes, '\0', size) : nullptr;
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : size;
    clipboard->setText(Codec::ToQt(bytes, static_cast<int>(length)), QClipboard::Clipboard);
    if (g_held != block)
        ReleaseHeld();
    block->ownedByClipboard = true;
    // Locks the caller still held are void from here on, so a later GlobalUnlock returns FALSE.
    block->locks = 0;
    g_held = block;
    return data;
}

BOOL CloseClipboard() {
    if (!g_open)
        return FALSE;
    g_open = false;
    return TRUE;
}

HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
    if (g_allocFailures > 0) {
        --g_allocFailures;
        return nullptr;
    }
    auto* block = new (std::nothrow) GlobalBlock;
    if (!block)
        return nullptr;
    try {
        // Filling can run out of memory as well; the exception is turned into the null result that
        // callers test for.
        block->bytes.assign(bytes, '\0');
    } catch (const std::bad_alloc&) {
        delete block;
        return nullptr;
    }
    return block;
}

LPVOID GlobalLock(HGLOBAL handle) {
    GlobalBlock* block = AsBlock(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    // A zero-byte block still has an address to hand out, as a locked empty block does.
    static char empty = '\0';
    return block->bytes.empty() ? &empty : block->bytes.data();
}

// After two locks the first unlock returns TRUE and the second FALSE. A further one also returns
// FALSE and leaves the count at 0.
BOOL GlobalUnlock(HGLOBAL handle) {
    GlobalBlock* block = AsBlock(handle);
    if (!block || block->locks == 0)
        return FALSE;
    --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    GlobalBlock* block = AsBlock(handle);
    if (!block || block->ownedByClipboard)
        return handle;
    delete block;
    return nullptr;
}

ScopedGlobalAllocFailure::ScopedGlobalAllocFailure(int count) : m_previous(g_allocFailures) {
    g_allocFailures = count;
}

ScopedGlobalAllocFailure::~ScopedGlobalAllocFailure() {
    // Putting the earlier count back, rather than 0, lets these objects nest.
    g_allocFailures = m_previous;
}

bool IsClipboardOpenForTesting() {
    return g_open;
}
