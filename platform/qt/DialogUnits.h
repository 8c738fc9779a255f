// Dialog units: a template's geometry is given in quarters of the dialog font's average
// character width and eighths of its height, so a dialog scales with its font.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class DialogUnits {
public:
    DialogUnits(const QString& fontFace, int pointSize);

    const QFont& Font() const { return m_font; }
    QRect ToPixels(int x, int y, int cx, int cy) const;

private:
    QFont m_font;
    int m_baseX;
    int m_baseY;
};
