/*
 * Keeps a notification icon and the hidden window that receives its mouse events. AddTrayIcon
 * fills m_iconData, which later requests to the shell reuse after adjusting its flags or icon.
 * m_iconAdded records whether the shell accepted the icon and decides which requests are sent.
 * WindowProc picks out the icon's messages and passes them to HandleTrayMessage.
 */
#include "CSystemTray.h"

#include "BCMenu.h"
#include "platform/Version.h"
#include "platform/qt/CWinApp.h"
#include "platform/qt/User.h"

#include <cstring>

CSystemTray::CSystemTray() : m_iconAdded(0) {
    std::memset(&m_iconData, 0, sizeof m_iconData);
}

CSystemTray::~CSystemTray() {
    // The icon goes first, because the shell identifies it by the window handle and id.
    RemoveTrayIcon();
    DestroyWindow();
}

BOOL CSystemTray::AddTrayIcon(CWnd* target, UINT callbackMessage, LPCSTR tip, HICON icon, UINT id,
                              UINT offToolbarId, UINT onToolbarId) {
    if (LOBYTE(GetVersion()) < 4) {
        m_iconAdded = 0;
        return FALSE;
    }
    // The window must exist before m_iconData is filled, which takes its handle.
    CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);

    m_iconData.cbSize = NOTIFYICONDATAA_V1_SIZE;
    m_iconData.hWnd = m_hWnd;
    m_iconData.uID = id;
    m_iconData.hIcon = icon;
    m_iconData.uCallbackMessage = callbackMessage;
    m_iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    // The field holds 63 characters and its zero; a longer tip is cut, never overrun.
    const char* text = tip ? tip : "";
    const std::size_t length = strnlen(text, sizeof m_iconData.szTip - 1);
    std::memcpy(m_iconData.szTip, text, length);
    m_iconData.szTip[length] = '\0';

    m_offToolbarId = offToolbarId;
    m_onToolbarId = onToolbarId;
    m_pTarget = target;

    // On failure the window and m_iconData stay as they are, ready for RetryAddTrayIcon.
    m_iconAdded = Shell_NotifyIconA(NIM_ADD, &m_iconData);
    return m_iconAdded;
}

BOOL CSystemTray::RetryAddTrayIcon() {
    if (m_iconAdded)
        return TRUE;
    // No window: AddTrayIcon was never called, or the system is too old for an icon.
    if (!m_hWnd)
        return FALSE;
    // The flags are set afresh because RemoveTrayIcon leaves them at 0.
    m_iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_iconAdded = Shell_NotifyIconA(NIM_ADD, &m_iconData);
    return m_iconAdded;
}

BOOL CSystemTray::SetTrayIcon(HICON icon) {
    if (!m_iconAdded) {
        m_iconData.hIcon = icon;
        return FALSE;
    }
    // With NIF_ICON alone, the shell leaves the tip and callback message unchanged.
    m_iconData.uFlags = NIF_ICON;
    m_iconData.hIcon = icon;
    return Shell_NotifyIconA(NIM_MODIFY, &m_iconData);
}

BOOL CSystemTray::SetTrayIcon(UINT iconResourceId) {
    HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(static_cast<WORD>(iconResourceId))
                             : LoadIconResource(static_cast<WORD>(iconResourceId));
    return SetTrayIcon(icon);
}

void CSystemTray::RemoveTrayIcon() {
    if (!m_iconAdded)
        return;
    m_iconData.uFlags = 0;
    Shell_NotifyIconA(NIM_DELETE, &m_iconData);
    m_iconAdded = 0;
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Until AddTrayIcon runs, the callback message is 0, which equals WM_NULL; the second test
    // keeps such a message out.
    if (message == m_iconData.uCallbackMessage && m_iconData.uCallbackMessage != 0)
        return HandleTrayMessage(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CSystemTray::HandleTrayMessage(WPARAM id, LPARAM event) {
    if (id != m_iconData.uID)
        return 0;
    // The tray menu is always drawn in the classic look.
    BCMenu::SetThemedDrawMode(0);
    BCMenu::SetClassicDrawMode(0);
    BCMenu menu;
    CWnd* owner = AfxGetMainWnd();

    switch (LOWORD(static_cast<std::uintptr_t>(event))) {
    case WM_RBUTTONUP: {
        if (!menu.LoadMenu(m_iconData.uID))
            return 0;
        // Without a pointer, blocking counts as on and the on toolbar is used.
        const bool off = m_pDisabled && *m_pDisabled != 0;
        if (!menu.LoadToolbar(off ? m_offToolbarId : m_onToolbarId))
            return 0;
        CMenu* popup = menu.GetSubMenu(0);
        if (!popup)
            return 0;
        POINT pos;
        GetCursorPos(&pos);
        // Win32 needs the owner in the foreground for the menu to close on a click elsewhere; the
        // WM_NULL posted afterwards completes that arrangement.
        if (owner)
            owner->SetForegroundWindow();
        popup->TrackPopupMenu(TPM_NONOTIFY, pos.x, pos.y, owner);
        if (owner)
            owner->PostMessage(WM_NULL, 0, 0);
        menu.DestroyMenu();
        break;
    }
    case WM_LBUTTONUP:
        if (m_pTarget) {
            if (m_pTarget->IsWindowVisible()) {
                m_pTarget->ShowWindow(SW_HIDE);
            } else {
                m_pTarget->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
                m_pTarget->SetForegroundWindow();
            }
        }
        break;
    // Other mouse events, such as moves, do nothing but still return 1.
    default:
        break;
    }
    return 1;
}
