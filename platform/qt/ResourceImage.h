// The program's pictures, kept in its resources as XPM.
#pragma once

#include <QPixmap>

class ResourceImage {
public:
    // Read by Qt's own XPM reader with no guessing of the format, which would load every
    // image plug-in to ask each one; a null pixmap when the picture is missing or broken.
    static QPixmap Load(const char* path);
};
