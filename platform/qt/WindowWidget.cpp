/*
 * Events on a dialog's widget become window messages for the CWnd behind it, and that window
 * decides what they mean; the widget closes nothing by itself. The CWnd is looked up anew for each
 * event, and without one nothing is sent. SendMessage runs the window's handler before it returns,
 * and a handler may destroy the window, so code that touches the CWnd afterwards first asks
 * CWnd::FromHandle whether it is still there.
 */
#include "WindowWidget.h"

#include "CMenu.h"
#include "CWnd.h"
#include "CWndPrivate.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

WindowWidget::WindowWidget(QWidget* parent) : QWidget(parent) {}

CWnd* WindowWidget::Window() const {
    return CWndPrivate::FromWidget(this);
}

// `control` must not be null: qobject_cast lets null through to the last branch, which uses it.
// ControlText tests the same kinds, so a kind added here belongs there too, or its text will not
// read back.
void WindowWidget::SetControlText(QWidget* control, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control))
        g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(control))
        e->setText(text);
    else
        control->setWindowTitle(text);
}

QString WindowWidget::ControlText(const QWidget* control) {
    if (auto* b = qobject_cast<const QAbstractButton*>(control))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(control))
        return g->title();
    if (auto* l = qobject_cast<const QLabel*>(control))
        return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(control))
        return e->text();
    return control->windowTitle();
}

void WindowWidget::closeEvent(QCloseEvent* event) {
    // The close box is a system command; what it does is the window's business.
    event->ignore();
    // The ignored event leaves the widget open, so a handler that wants the window gone has to
    // close it itself.
    if (CWnd* wnd = Window())
        wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
    CWnd* wnd = Window();
    // Only the top-level dialog answers the dialog keys; a page passes them up.
    if (!wnd || !isWindow()) {
        event->ignore();
        return;
    }
    // The keypad's Enter arrives with KeypadModifier set and must count as plain; Ctrl+Enter does
    // not.
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        wnd->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain) {
            // IDOK is sent when no button qualifies. The search covers all descendants, so a
            // default button on an embedded page counts too, and of several the last one found
            // wins.
            int id = IDOK;
            const auto buttons = findChildren<QPushButton*>();
            for (QPushButton* b : buttons) {
                CWnd* control = CWndPrivate::FromWidget(b);
                if (b->isDefault() && b->isVisible() && b->isEnabled() && control)
                    id = control->GetDlgCtrlID();
            }
            wnd->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
            return;
        }
        break;
    case Qt::Key_F1:
        wnd->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_HELP), 0), 0);
        return;
    case Qt::Key_Space:
        if (event->modifiers() == Qt::AltModifier) {
            ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void WindowWidget::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (CWnd* wnd = Window()) {
        wnd->Private()->inPaint = true;
        wnd->SendMessage(WM_PAINT);
        // The handler may have destroyed the window. The pointer is only looked up as a handle
        // here, and Private() is touched only if that finds it.
        if (CWnd::FromHandle(reinterpret_cast<HWND>(wnd)))
            wnd->Private()->inPaint = false;
    }
}

void WindowWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (isWindow())
        ShowSystemMenu(event->globalPos());
    else
        event->ignore();
}

void WindowWidget::ShowSystemMenu(const QPoint& globalPos) {
    CWnd* wnd = Window();
    if (!wnd)
        return;
    CMenu* menu = wnd->GetSystemMenu(FALSE);
    if (!menu)
        return;
    // A chosen entry arrives as a system command, as from the title bar's menu.
    HWND self = wnd->m_hWnd;
    // The window may go while the menu is open, so its handle was taken beforehand. 0 means that
    // nothing was chosen.
    UINT chosen = menu->TrackAndReturn(globalPos.x(), globalPos.y());
    if (chosen && CWnd::FromHandle(self))
        wnd->SendMessage(WM_SYSCOMMAND, chosen, 0);
}
