/*
 * A RECT with constructors, comparison and pointer conversions. Right and bottom are exclusive, so
 * left 2 and right 10 give width 8; swapped edges give negative sizes.
 */
#pragma once

#include "platform/WinTypes.h"

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
    friend bool operator==(const CRect& a, const CRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};
