/*
 * Measures the dialog font once, on construction, and scales template rectangles to pixels with
 * the two base sizes it gets from that.
 */
#include "DialogUnits.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

// The faces the templates name are not on a Linux desktop; these read alike.
void RegisterSubstitutes() {
    // Qt keeps substitutions for the whole process, so entering them once is enough.
    static bool done = false;
    if (done)
        return;
    done = true;
    QStringList song;
    song << "WenQuanYi Micro Hei"
         << "Noto Sans CJK SC"
         << "AR PL UMing CN"
         << "DejaVu Sans";
    QFont::insertSubstitutions(QString::fromUtf8("\xE5\xAE\x8B\xE4\xBD\x93"),
                               song); // the song-style face
    QStringList sans;
    sans << "DejaVu Sans"
         << "Liberation Sans"
         << "WenQuanYi Micro Hei";
    QFont::insertSubstitutions("MS Sans Serif", sans);
}

// Rounds to the nearest integer, halves away from zero: 7 * 6 / 4 is 10.5 and gives 11, and -7
// gives -11. The wide product keeps the multiplication from overflowing.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) /
                            denominator);
}

} // namespace

DialogUnits::DialogUnits(const QString& fontFace, int pointSize) {
    RegisterSubstitutes();
    m_font = QFont(fontFace.isEmpty() ? QString("MS Sans Serif") : fontFace,
                   pointSize > 0 ? pointSize : 8);
    QFontMetrics metrics(m_font);
    const int alphabet =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters divided by 26 give twice the average width, which is then halved with
    // rounding: 312 pixels give 12, then 6.
    m_baseX = (alphabet / 26 + 1) / 2;
    m_baseY = metrics.height();
    if (m_baseX <= 0)
        m_baseX = 6;
    if (m_baseY <= 0)
        m_baseY = 13;
}

// With bases 6 and 13, a size of 50 by 14 units becomes 75 by 23 pixels.
QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    return QRect(MulDiv(x, m_baseX, 4), MulDiv(y, m_baseY, 8), MulDiv(cx, m_baseX, 4),
                 MulDiv(cy, m_baseY, 8));
}
