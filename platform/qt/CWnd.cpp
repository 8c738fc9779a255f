/*
 * Maps window handles, messages and geometry onto Qt widgets. Creating a window or taking over a
 * control attaches a widget, which gives the object its handle and enters it in the set of live
 * windows that handle lookups consult. Sent messages and timer ticks run through WindowProc to the
 * message map and, when nothing there handles them, to the default handling. Detaching reverses
 * the attachment whether the program or Qt ends the widget, so code that runs handlers has to
 * expect the window to be gone afterwards.
 */
#include "CWnd.h"

#include "CWinApp.h"
#include "CWndPrivate.h"
#include "Codec.h"
#include "User.h"
#include "WindowWidget.h"

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

#include <unordered_set>

namespace {

// Dynamic property that holds the address of a widget's CWnd: Attach writes it, Detach clears it
// and FromWidget reads it.
constexpr const char* kWindowProperty = "velmora.cwnd";

// A handle is an object's address, so membership here is what tells a live window from a stale
// handle.
std::unordered_set<const CWnd*>& LiveWindows() {
    static std::unordered_set<const CWnd*> live;
    return live;
}

} // namespace

// Only its address matters: SetWindowPos compares insertAfter with it.
const CWnd CWnd::wndTop;

CWndPrivate::~CWndPrivate() = default;

// The handle is the owner's own address, which lets FromHandle turn it back into a pointer with a
// cast once the live set confirms it.
void CWndPrivate::Attach(QWidget* w) {
    widget = w;
    w->setProperty(kWindowProperty, QVariant::fromValue(reinterpret_cast<quintptr>(q)));
    q->m_hWnd = reinterpret_cast<HWND>(q);
    LiveWindows().insert(q);
    CWndPrivate* self = this;
    // Qt may delete the widget by itself, for instance together with its parent; this connection
    // then ends the handle too.
    destroyedConnection = QObject::connect(w, &QObject::destroyed, [self] { self->Detach(); });
}

// Disconnects first, so a widget that is deleted later no longer calls into this record. Calling
// it again without a widget does no harm to the state: each step accepts that there is nothing
// left to undo.
void CWndPrivate::Detach() {
    QObject::disconnect(destroyedConnection);
    // The mark is cleared only while it still names this window, so a widget that already belongs
    // to another CWnd keeps its new mark.
    if (widget && FromWidget(widget) == q)
        widget->setProperty(kWindowProperty, QVariant());
    widget = nullptr;
    // A timer may be the sender of the tick that is running now: stop it, free it later.
    for (auto& [id, timer] : timers) {
        timer->stop();
        timer.release()->deleteLater();
    }
    timers.clear();
    titleLock.reset();
    LiveWindows().erase(q);
    q->m_hWnd = nullptr;
}

void CWndPrivate::DestroyWidgetTree() {
    // Kept in a local because Detach clears the member while the widget must still be hidden and
    // deleted.
    QWidget* w = widget;
    if (!w) {
        Detach();
        return;
    }
    // The search covers every depth. Deletion is deferred, so without this loop the windows below
    // would keep valid handles until the event loop gets to it.
    const auto children = w->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (CWnd* wnd = FromWidget(child))
            wnd->Private()->Detach();
    }
    Detach();
    w->hide();
    // The widget may be in the middle of delivering the event that led here.
    w->deleteLater();
}

// An empty title gives the lock up. Otherwise a lock reserved beforehand for this name is
// preferred to a new one, and the assignment releases the lock on the former title.
void CWndPrivate::TakeTitleLock(const QString& title) {
    if (title.isEmpty()) {
        titleLock.reset();
        return;
    }
    const std::string name = Codec::FromQt(title);
    if (auto reserved = TakeTitleReservation(name))
        titleLock = std::move(reserved);
    else
        titleLock = std::make_unique<WindowTitleLock>(name);
}

// Returns null for a null object and for widgets that carry no mark, such as plain Qt widgets or
// those already detached.
CWnd* CWndPrivate::FromWidget(const QObject* w) {
    if (!w)
        return nullptr;
    QVariant v = w->property(kWindowProperty);
    if (!v.isValid())
        return nullptr;
    return reinterpret_cast<CWnd*>(v.value<quintptr>());
}

CWnd::CWnd() : d(std::make_unique<CWndPrivate>(this)) {}

// No WM_DESTROY is sent on this path; DestroyWindow is what sends it.
CWnd::~CWnd() {
    if (d->widget)
        d->DestroyWidgetTree();
    else
        d->Detach();
}

// The pointer is only compared with the set, not dereferenced, so a stale handle can be passed in
// and yields null.
CWnd* CWnd::FromHandle(HWND hWnd) {
    auto* wnd = reinterpret_cast<CWnd*>(hWnd);
    return hWnd && LiveWindows().count(wnd) ? wnd : nullptr;
}

QWidget* CWnd::Widget() const {
    return d->widget;
}

// Works once per attachment: an object that already has a handle gets FALSE. The parent counts
// only with WS_CHILD; without it the window becomes a frameless tool window with no Qt parent.
// Extended style, class name and menu are ignored.
BOOL CWnd::CreateEx(DWORD, LPCSTR, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU) {
    if (m_hWnd)
        return FALSE;
    CWnd* parentWnd = FromHandle(parent);
    QWidget* parentWidget = parentWnd ? parentWnd->Widget() : nullptr;
    auto* w = new WindowWidget((style & WS_CHILD) ? parentWidget : nullptr);
    if (!(style & WS_CHILD))
        w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    w->setGeometry(x, y, width, height);
    d->Attach(w);
    QString title = Codec::ToQt(windowName ? windowName : "");
    w->setWindowTitle(title);
    if (!(style & WS_CHILD))
        d->TakeTitleLock(title);
    if (style & WS_VISIBLE)
        w->show();
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    // The WM_DESTROY handler may destroy this window or even delete the object, so the handle is
    // saved beforehand. If it is no longer live afterwards, the method returns without touching a
    // member.
    HWND self = m_hWnd;
    SendMessage(WM_DESTROY);
    if (FromHandle(self) != this)
        return TRUE;
    if (QWidget* w = d->widget) {
        // Windows below hear WM_DESTROY after their parent but before anything is detached, so
        // their handlers can still use handle and widget.
        const auto children = w->findChildren<QWidget*>();
        for (QWidget* child : children) {
            CWnd* wnd = CWndPrivate::FromWidget(child);
            if (wnd && wnd->m_hWnd)
                wnd->SendMessage(WM_DESTROY);
        }
    }
    d->DestroyWidgetTree();
    return TRUE;
}

// Runs the handler before returning. Without a handle no handler runs and the result is 0.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_hWnd)
        return 0;
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// The default handling runs only when OnWndMsg reports FALSE. A mapped handler that still wants it
// must call it, as an OnSysCommand of a derived class does through CWnd::OnSysCommand.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY)
        return OnNotify(wParam, lParam, result);
    // Code and id are 0 here, the same zeros that the ON_WM_ macros put in their entries.
    return DispatchThroughMap(message, 0, 0, wParam, lParam, result);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word is the id and the high word the notification code: 0x000103E9 gives id 1001 and
    // code 1.
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (DispatchThroughMap(WM_COMMAND, code, id, wParam, lParam, nullptr))
        return TRUE;
    // Commands that come from no control (menus, keys) also reach the application object.
    if (lParam == 0 && code == 0) {
        // Reached only after this window's own map had no handler, so a window can override a
        // command of the application.
        if (CWinApp* app = AfxGetApp())
            return app->DispatchThroughMap(WM_COMMAND, code, id, wParam, lParam, nullptr);
    }
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    // The sending control gets the first chance through its reflected entries; only if it declines
    // does this window's map see the notification. A sender that is no longer live is skipped, and
    // a window notifying itself is not reflected.
    if (CWnd* child = FromHandle(header->hwndFrom)) {
        if (child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
            return TRUE;
    }
    return DispatchThroughMap(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), wParam,
                              lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UINT code = 0;
    if (message == WM_NOTIFY)
        code = reinterpret_cast<NMHDR*>(lParam)->code;
    // The offset keeps reflected notifications apart from those a control receives as a parent,
    // and matches what ON_NOTIFY_REFLECT enters.
    return DispatchThroughMap(WM_REFLECT_BASE + message, code, 0, wParam, lParam, result);
}

// Messages without a case have no default effect and return 0. That includes WM_CLOSE, which by
// itself leaves the window open.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        CWnd::OnSysCommand(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_SETICON: {
        const int which = wParam == static_cast<WPARAM>(ICON_BIG) ? 1 : 0;
        // Slot 0 holds the small icon and slot 1 the big one. The replaced handle goes back to the
        // caller and is not freed here.
        HICON previous = d->icons[which];
        d->icons[which] = reinterpret_cast<HICON>(lParam);
        if (d->widget && d->widget->isWindow()) {
            // Rebuilt from both slots, so setting one size keeps the pictures of the other.
            QIcon icon;
            for (HICON h : d->icons) {
                if (const QIcon* q = reinterpret_cast<const QIcon*>(h))
                    for (const QSize& s : q->availableSizes())
                        icon.addPixmap(q->pixmap(s));
            }
            d->widget->setWindowIcon(icon);
        }
        return reinterpret_cast<LRESULT>(previous);
    }
    default:
        return 0;
    }
}

void CWnd::OnSysCommand(UINT id, LPARAM) {
    QWidget* w = d->widget;
    if (!w)
        return;
    // The low four bits do not belong to the command: 0xF023 is treated as 0xF020.
    switch (id & 0xFFF0) {
    case SC_RESTORE:
        w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        w->showNormal();
        break;
    case SC_MINIMIZE:
        w->showMinimized();
        break;
    case SC_CLOSE:
        // Closing is only requested; the window's own WM_CLOSE handler decides what happens.
        SendMessage(WM_CLOSE);
        break;
    default:
        break;
    }
}

void CWnd::OnPaint() {}
void CWnd::OnDestroy() {}

// The result is the visibility before the call, not success. Controls cannot be minimized or
// restored by themselves, so those commands merely show them, as does any command without a case.
BOOL CWnd::ShowWindow(int command) {
    QWidget* w = d->widget;
    if (!w)
        return FALSE;
    const BOOL wasVisible = w->isVisible();
    switch (command) {
    case SW_HIDE:
        w->hide();
        // A hidden window needs no picture of itself; the next show paints a new one.
        if (w->isWindow())
            if (QBackingStore* store = w->backingStore())
                store->resize(QSize(0, 0));
        break;
    case SW_MINIMIZE:
        if (w->isWindow())
            w->showMinimized();
        else
            w->show();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->isWindow())
            w->showNormal();
        else
            w->show();
        break;
    default:
        w->show();
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return d->widget && d->widget->isVisible();
}

BOOL CWnd::IsIconic() const {
    return d->widget && d->widget->isWindow() && d->widget->isMinimized();
}

// Returns whether the window was disabled before, so disabling an enabled one gives FALSE. Qt also
// reports a widget as disabled while an ancestor is.
BOOL CWnd::EnableWindow(BOOL enable) {
    if (!d->widget)
        return FALSE;
    const BOOL wasDisabled = !d->widget->isEnabled();
    d->widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return d->widget && d->widget->isEnabled();
}

void CWnd::CenterWindow() {
    QWidget* w = d->widget;
    if (!w)
        return;
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available area leaves out desktop panels, and the frame size includes any title bar. For
    // an area of 1920 by 1040 at the origin the center is (959, 519), so a 400 by 300 frame goes
    // to (759, 369).
    QRect area = screen->availableGeometry();
    QSize size = w->frameGeometry().size();
    w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

BOOL CWnd::SetForegroundWindow() {
    QWidget* w = d->widget;
    if (!w)
        return FALSE;
    // A control cannot be activated on the desktop, so its top-level window is. TRUE means the
    // request was made, not that the desktop granted it.
    QWidget* top = w->window();
    top->raise();
    top->activateWindow();
    return TRUE;
}

// Only wndTop changes the stacking; another insertAfter leaves it alone. Hiding comes last and
// wins when both show and hide are asked for.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    QWidget* w = d->widget;
    if (!w)
        return FALSE;
    if (!(flags & SWP_NOMOVE))
        w->move(x, y);
    if (!(flags & SWP_NOSIZE))
        w->resize(cx, cy);
    if (!(flags & SWP_NOZORDER) && insertAfter == &wndTop)
        w->raise();
    if (flags & SWP_SHOWWINDOW)
        w->show();
    if (flags & SWP_HIDEWINDOW)
        w->hide();
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT rect) const {
    QWidget* w = d->widget;
    if (!rect)
        return;
    if (!w) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    // Right and bottom are exclusive, so they are computed from the size: left 100 and width 50
    // give 150, where QRect::right() would give 149.
    QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::GetClientRect(LPRECT rect) const {
    if (!rect)
        return;
    QWidget* w = d->widget;
    *rect = w ? RECT{0, 0, w->width(), w->height()} : RECT{0, 0, 0, 0};
}

void CWnd::ScreenToClient(LPRECT rect) const {
    QWidget* w = d->widget;
    if (!rect || !w)
        return;
    // Only the position shifts, the size stays: with the client origin at (300, 200), a left edge
    // of 310 becomes 10.
    QPoint origin = w->mapToGlobal(QPoint(0, 0));
    rect->left -= origin.x();
    rect->right -= origin.x();
    rect->top -= origin.y();
    rect->bottom -= origin.y();
}

// Null counts as empty text. On a top-level window the title lock has to follow the title, or
// FindWindow would go by the old name.
void CWnd::SetWindowText(LPCSTR text) {
    QWidget* w = d->widget;
    if (!w)
        return;
    QString t = Codec::ToQt(text ? text : "");
    if (w->isWindow()) {
        w->setWindowTitle(t);
        d->TakeTitleLock(t);
    } else {
        WindowWidget::SetControlText(w, t);
    }
}

int CWnd::GetWindowText(CString& text) const {
    QWidget* w = d->widget;
    if (!w) {
        text.Empty();
        return 0;
    }
    text = CString(Codec::FromQt(w->isWindow() ? w->windowTitle() : WindowWidget::ControlText(w)));
    return text.GetLength();
}

CWnd* CWnd::GetDlgItem(int id) const {
    // An entry can outlast its window; one without a handle is reported as missing.
    auto it = d->controls.find(id);
    if (it == d->controls.end() || !it->second->m_hWnd)
        return nullptr;
    return it->second;
}

int CWnd::GetDlgCtrlID() const {
    return d->ctrlId;
}

CWnd* CWnd::GetParent() const {
    QWidget* w = d->widget;
    if (!w)
        return nullptr;
    // Widgets without a CWnd may lie in between, so the walk goes on up to the first marked one.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (CWnd* wnd = CWndPrivate::FromWidget(p))
            return wnd;
    }
    return nullptr;
}

// The window owns the menu and returns the same one each time, so a caller's additions last.
// Reverting builds a fresh menu, which invalidates earlier pointers, and returns null.
CMenu* CWnd::GetSystemMenu(BOOL revert) {
    if (!d->widget || !d->widget->isWindow())
        return nullptr;
    if (!d->systemMenu || revert) {
        d->systemMenu = std::make_unique<CMenu>();
        d->systemMenu->CreatePopupMenu();
        d->systemMenu->AppendMenu(MF_STRING, SC_RESTORE, "Restore");
        d->systemMenu->AppendMenu(MF_STRING, SC_MINIMIZE, "Minimize");
        d->systemMenu->AppendMenu(MF_SEPARATOR);
        d->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "Close");
    }
    return revert ? nullptr : d->systemMenu.get();
}

// Returns the icon replaced. Without a handle nothing is stored and the result is null.
HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL bigIcon) const {
    return d->icons[bigIcon ? 1 : 0];
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(m_hWnd, text, caption, type);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
    if (!m_hWnd || id == 0)
        return 0;
    // Using an id again finds its timer and restarts it with the new interval, so the timeout is
    // connected only once.
    auto& timer = d->timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // The tick captures the handle rather than the object and looks it up each time, so a
        // window that is gone gets no message.
        HWND self = m_hWnd;
        QObject::connect(timer.get(), &QTimer::timeout, [self, id] {
            if (CWnd* wnd = CWnd::FromHandle(self))
                wnd->SendMessage(WM_TIMER, id, 0);
        });
    }
    timer->start(static_cast<int>(elapse));
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    auto it = d->timers.find(id);
    if (it == d->timers.end())
        return FALSE;
    it->second->stop();
    // A WM_TIMER handler may stop its own timer, which is then still emitting; hence the deferred
    // deletion.
    it->second.release()->deleteLater();
    d->timers.erase(it);
    return TRUE;
}

// Needs an object without a handle and a control that still has its widget; otherwise it returns
// FALSE and changes nothing. The previous wrapper loses its handle and timers but stays allocated,
// and lookups by id now lead to this object.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent || m_hWnd)
        return FALSE;
    auto it = parent->d->controls.find(static_cast<int>(id));
    if (it == parent->d->controls.end())
        return FALSE;
    CWnd* previous = it->second;
    QWidget* w = previous->d->widget;
    if (!w)
        return FALSE;
    previous->d->Detach();
    d->Attach(w);
    d->ctrlId = static_cast<int>(id);
    it->second = this;
    return TRUE;
}
