// Drawing on a window while it paints itself.
#pragma once

#include "platform/WinTypes.h"

class CWnd;
class QPainter;

class CPaintDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC();
    // A copy would delete the same painter twice.
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return reinterpret_cast<HDC>(const_cast<CPaintDC*>(this)); }
    BOOL DrawIcon(int x, int y, HICON icon);

private:
    // Owned; null unless the window was in its paint event at construction, and DrawIcon then
    // returns FALSE.
    QPainter* m_painter = nullptr;
};
