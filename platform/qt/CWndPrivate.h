// What the window layer keeps for each window, out of sight of the product's headers.
#pragma once

#include "CMenu.h"
#include "CWnd.h"
#include "platform/WindowTitleLock.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

struct CWndPrivate {
    explicit CWndPrivate(CWnd* owner) : q(owner) {}
    ~CWndPrivate();

    CWnd* q;
    QPointer<QWidget> widget;
    QMetaObject::Connection destroyedConnection;
    std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;
    std::unique_ptr<CMenu> systemMenu;
    std::unique_ptr<WindowTitleLock> titleLock;
    HICON icons[2] = {nullptr, nullptr};
    int ctrlId = 0;
    bool inPaint = false;
    // Dialogs: the controls made from the template, by id, and the wrappers owned for them.
    std::map<int, CWnd*> controls;
    std::vector<std::unique_ptr<CWnd>> ownedControls;

    // Makes `w` this window's widget: the handle becomes valid.
    void Attach(QWidget* w);
    // Forgets the widget without deleting it: the handle becomes invalid, timers stop.
    void Detach();
    // Detaches this window and every window whose widget lies below its widget, then
    // deletes the widget.
    void DestroyWidgetTree();
    // Titled top-level windows mark themselves for FindWindow while they exist.
    void TakeTitleLock(const QString& title);

    static CWnd* FromWidget(const QObject* w);
};

// The title lock that ReserveWindowTitle took for `title`, handed to the window that gets
// the title; null when there is none.
std::unique_ptr<WindowTitleLock> TakeTitleReservation(const std::string& title);
