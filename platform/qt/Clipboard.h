// The clipboard and the global memory blocks that carry data onto it. Only 8-bit text
// (CF_TEXT, code page 936) is offered; it reaches the desktop's clipboard as Unicode text.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

constexpr UINT CF_TEXT = 1;

constexpr UINT GMEM_DDESHARE = 0x2000;

// Opens the clipboard for `owner` (may be null). FALSE while it is open already, or when
// the process has no window system to reach a clipboard through.
BOOL OpenClipboard(HWND owner);
// Empties the clipboard; FALSE unless this process has it open.
BOOL EmptyClipboard();
// Puts `data`, a block from GlobalAlloc, on the clipboard. On success the clipboard owns the
// block (the caller must not free it) and the block is returned; on failure (clipboard not
// open, a format other than CF_TEXT, a block that is not live) null, and the caller keeps it.
// CF_TEXT is read up to its first zero byte, or to the block's end when it has none.
HANDLE SetClipboardData(UINT format, HANDLE data);
// FALSE when the clipboard was not open.
BOOL CloseClipboard();

// A block of `bytes` bytes (zero-filled); null when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's first byte, or null for a handle that is not a live block.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block is still locked by an earlier GlobalLock, FALSE once it is not.
BOOL GlobalUnlock(HGLOBAL block);
// Null once freed; the handle itself when it cannot be (not a block, owned by the clipboard).
HGLOBAL GlobalFree(HGLOBAL block);

// Tests: makes the next `count` GlobalAlloc calls fail, for this object's lifetime.
class ScopedGlobalAllocFailure {
public:
    explicit ScopedGlobalAllocFailure(int count = 1);
    ScopedGlobalAllocFailure(const ScopedGlobalAllocFailure&) = delete;
    ScopedGlobalAllocFailure& operator=(const ScopedGlobalAllocFailure&) = delete;
    ~ScopedGlobalAllocFailure();

private:
    int m_previous;
};

// Tests: whether some caller has the clipboard open at this moment.
bool IsClipboardOpenForTesting();
