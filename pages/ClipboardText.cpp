#include "ClipboardText.h"

#include "platform/qt/CWnd.h"
#include "platform/qt/Clipboard.h"

#include <cstring>

namespace {

// Open from construction to destruction, so no way out of Copy leaves it open.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) : m_open(OpenClipboard(owner) != FALSE) {}
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    ~OpenedClipboard() {
        if (m_open)
            CloseClipboard();
    }
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

} // namespace

void ClipboardText::Copy(CWnd& owner, const CString& text) {
    OpenedClipboard clipboard(owner.GetSafeHwnd());
    if (!clipboard.IsOpen())
        return;
    EmptyClipboard();

    const std::size_t size = static_cast<std::size_t>(text.GetLength()) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, size);
    if (!block)
        return;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return;
    }
    std::memcpy(bytes, text.GetString(), size);
    GlobalUnlock(block);
    // Once taken, the block is the clipboard's; a refused one is still ours to free.
    if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
}
