#include "ResourceImage.h"

#include <QImage>
#include <QImageReader>

QPixmap ResourceImage::Load(const char* path) {
    QImageReader reader(QString::fromLatin1(path), "xpm");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
