// The notification-area icon: shows the tray menu on a right click, shows or hides the
// main dialog on a left click, and lets the main dialog change the icon.
#pragma once

#include "platform/qt/CWnd.h"
#include "platform/qt/ShellNotify.h"

class CSystemTray : public CWnd {
public:
    CSystemTray();
    // Takes the icon out of the notification area and destroys the hidden window.
    ~CSystemTray() override;

    // Creates the hidden window that receives the icon's mouse events as `callbackMessage`
    // and asks the shell for the icon. `id` is also the tray menu's resource; the menu takes
    // its images from `offToolbarId` while blocking is off and `onToolbarId` while it is on.
    // A tip longer than 63 characters is cut. Nonzero when the icon is shown; always 0 on
    // systems older than version 4, which get no window either.
    BOOL AddTrayIcon(CWnd* target, UINT callbackMessage, LPCSTR tip, HICON icon, UINT id,
                     UINT offToolbarId, UINT onToolbarId);
    // Asks the shell again for an icon that AddTrayIcon could not show (a desktop that had no
    // notification area then), with the icon last set. Nonzero when the icon is shown now.
    BOOL RetryAddTrayIcon();
    BOOL IsIconShown() const { return m_iconAdded; }
    // Change the icon; 0 without asking the shell while no icon is shown (the icon is kept
    // for a later RetryAddTrayIcon).
    BOOL SetTrayIcon(HICON icon);
    BOOL SetTrayIcon(UINT iconResourceId);
    // Takes the icon out of the notification area once; later calls do nothing.
    void RemoveTrayIcon();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // One mouse event of the icon: `id` the icon's identifier, the low word of `event` the
    // mouse message. 1 when handled; 0 for another identifier or a menu that cannot be built.
    virtual LRESULT HandleTrayMessage(WPARAM id, LPARAM event);

    // The main dialog's private copy of `disabled`, read on every right click; the dialog
    // sets it right after AddTrayIcon.
    int* m_pDisabled = nullptr;

protected:
    int m_iconAdded;
    NOTIFYICONDATAA m_iconData;
    UINT m_offToolbarId = 0;
    UINT m_onToolbarId = 0;
    CWnd* m_pTarget = nullptr;
};
