// The notification-area icon: shows the tray menu on a right click, shows or hides the
// main dialog on a left click, and lets the main dialog change the icon.
#pragma once

#include "platform/CWnd.h"
#include "platform/ShellNotify.h"

class CSystemTray : public CWnd {
public:
    CSystemTray();
    ~CSystemTray() override;

    BOOL AddTrayIcon(CWnd* target, UINT callbackMessage, LPCSTR tip, HICON icon, UINT id,
                     UINT offToolbarId, UINT onToolbarId);
    BOOL SetTrayIcon(HICON icon);
    BOOL SetTrayIcon(UINT iconResourceId);
    void RemoveTrayIcon();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT HandleTrayMessage(WPARAM id, LPARAM event);

    int* m_pDisabled = nullptr;

protected:
    int m_iconAdded;
    NOTIFYICONDATAA m_iconData;
    UINT m_offToolbarId = 0;
    UINT m_onToolbarId = 0;
    CWnd* m_pTarget = nullptr;
};
