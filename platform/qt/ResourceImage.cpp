/*
 * Decodes the XPM lines as a QImage first, whose null state reveals a broken picture.
 */
#include "ResourceImage.h"

#include <QImage>

QPixmap ResourceImage::Load(const char* const* xpm) {
    if (!xpm)
        return QPixmap();
    const QImage image(xpm);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
