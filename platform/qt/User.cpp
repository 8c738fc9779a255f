/*
 * Provides the window layer's general calls: title reservations, posted messages, the cursor
 * position, icons and message boxes. A title is reserved with ReserveWindowTitle, and its lock
 * waits in a map until TakeTitleReservation hands it on. Posted messages go through Qt's event
 * loop, while a message box runs a loop of its own, registered as a NestedLoop so that the
 * session's end can close it.
 */
#include "User.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "CWndPrivate.h"
#include "Codec.h"
#include "NestedLoop.h"
#include "ResourceImage.h"
#include "ResourceTable.h"
#include "X11WindowFinder.h"
#include "platform/WindowTitleLock.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <map>
#include <memory>

namespace {

MessageBoxHook& MessageBoxHookSlot() {
    static MessageBoxHook hook;
    return hook;
}

// Some top-level window titled exactly `title` exists, in this or any other process.
bool WindowTitled(LPCSTR title) {
    const QString wanted = Codec::ToQt(title);
    const auto tops = QApplication::topLevelWidgets();
    // This process's own windows are compared first; the title lock and the X11 search then cover
    // the others.
    for (QWidget* w : tops) {
        CWnd* wnd = CWndPrivate::FromWidget(w);
        if (wnd && wnd->m_hWnd && w->windowTitle() == wanted)
            return true;
    }
    return WindowTitleLock::IsTaken(title) || X11WindowFinder::Exists(wanted);
}

std::map<std::string, std::unique_ptr<WindowTitleLock>>& TitleReservations() {
    static auto* reservations = new std::map<std::string, std::unique_ptr<WindowTitleLock>>;
    return *reservations;
}
} // namespace

BOOL ReserveWindowTitle(LPCSTR title) {
    if (!title || WindowTitled(title))
        return FALSE;
    auto lock = std::make_unique<WindowTitleLock>(title);
    if (!lock->Held()) {
        // Either a process that started at the same moment won, or no lock can be had at all
        // (an unusable runtime directory), where there is nothing to arbitrate with.
        return WindowTitleLock::IsTaken(title) ? FALSE : TRUE;
    }
    // The lock must stay alive to hold the title. When no lock could be had, nothing is stored and
    // a later take finds nothing.
    TitleReservations()[title] = std::move(lock);
    return TRUE;
}

// Ownership passes to the caller, so a second take of the same title gives nullptr.
std::unique_ptr<WindowTitleLock> TakeTitleReservation(const std::string& title) {
    auto found = TitleReservations().find(title);
    if (found == TitleReservations().end())
        return nullptr;
    std::unique_ptr<WindowTitleLock> lock = std::move(found->second);
    TitleReservations().erase(found);
    return lock;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!CWnd::FromHandle(hWnd) || !qApp)
        return FALSE;
    // Runs from the event loop after this call has returned, so anything lParam points to must
    // live until then. The window is looked up again because it may be destroyed in between.
    QTimer::singleShot(0, qApp, [hWnd, message, wParam, lParam] {
        if (CWnd* wnd = CWnd::FromHandle(hWnd))
            wnd->SendMessage(message, wParam, lParam);
    });
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    default:
        return 0;
    }
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    const QPoint p = QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

HICON LoadIconResource(UINT resourceId) {
    // Keeps each icon alive for good, since the handle given out is a plain pointer to it.
    // Pictures that fail to load are not stored.
    static std::map<UINT, std::unique_ptr<QIcon>> cache;
    auto it = cache.find(resourceId);
    if (it != cache.end())
        return reinterpret_cast<HICON>(it->second.get());
    const IconResource* res = FindIconResource(resourceId);
    if (!res)
        return nullptr;
    auto icon = std::make_unique<QIcon>(ResourceImage::Load(res->image));
    if (icon->isNull())
        return nullptr;
    HICON handle = reinterpret_cast<HICON>(icon.get());
    cache.emplace(resourceId, std::move(icon));
    return handle;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    CString captionText = caption ? CString(caption) : CString();
    // Only a null caption is replaced by the program's name; an empty one stays empty.
    if (!caption) {
        if (CWinApp* app = AfxGetApp())
            captionText = app->m_pszAppName;
    }
    // An installed hook answers before any widget is made, so tests need no user to close the box.
    if (MessageBoxHookSlot())
        return MessageBoxHookSlot()(owner, CString(text ? text : ""), captionText, type);
    CWnd* ownerWnd = CWnd::FromHandle(owner);
    QMessageBox box(ownerWnd ? ownerWnd->Widget() : nullptr);
    box.setWindowTitle(Codec::ToQt(captionText.str()));
    box.setText(Codec::ToQt(text ? text : ""));
    box.setTextFormat(Qt::PlainText);
    box.setIcon((type & MB_ICONSTOP) ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.addButton(QMessageBox::Ok);
    // Declared after the box, so it is unregistered before the box is destroyed and its callback
    // never meets a dead one.
    NestedLoop nested([&box] { box.done(QMessageBox::Ok); });
    // When the session is ending the box is not shown, and the caller gets IDOK as if it had been
    // confirmed.
    if (!nested.Refused())
        box.exec(); // a nested loop: timers keep running
    return IDOK;
}

// Returns the old hook so it can be put back; an empty hook brings back the real box.
MessageBoxHook SetMessageBoxHookForTesting(MessageBoxHook hook) {
    MessageBoxHook previous = std::move(MessageBoxHookSlot());
    MessageBoxHookSlot() = std::move(hook);
    return previous;
}
