// The program's pictures, kept in its resources as XPM.
#pragma once

#include <QPixmap>

class ResourceImage {
public:
    // Read by Qt's own XPM reader straight from the lines, with no guessing of the format,
    // which would load every image plug-in to ask each one; a null pixmap when the picture
    // is missing or broken.
    static QPixmap Load(const char* const* xpm);
};
