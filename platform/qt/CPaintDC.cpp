#include "CPaintDC.h"

#include "CWnd.h"
#include "CWndPrivate.h"

#include <QIcon>
#include <QPainter>

CPaintDC::CPaintDC(CWnd* wnd) {
    // Qt lets a widget be painted only from its own paint event.
    if (wnd && wnd->Widget() && wnd->Private()->inPaint)
        m_painter = new QPainter(wnd->Widget());
}

CPaintDC::~CPaintDC() {
    delete m_painter;
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) {
    const auto* q = reinterpret_cast<const QIcon*>(icon);
    if (!m_painter || !q)
        return FALSE;
    m_painter->drawPixmap(x, y, q->pixmap(32, 32));
    return TRUE;
}
