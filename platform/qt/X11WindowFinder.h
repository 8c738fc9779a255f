// Asks the X server whether a top-level window with a given title exists, whoever owns it.
#pragma once

#include <QString>

class X11WindowFinder {
public:
    // False when there is no X display (offscreen, Wayland) or no such window.
    static bool Exists(const QString& title);
};
