// The notification area: one icon per (window, identifier), whose mouse events come back
// to the window as its callback message (wParam: identifier, lParam: the mouse message).
#pragma once

#include "platform/WinTypes.h"

#include <memory>

constexpr DWORD NIM_ADD = 0x00000000;
constexpr DWORD NIM_MODIFY = 0x00000001;
constexpr DWORD NIM_DELETE = 0x00000002;
constexpr UINT NIF_MESSAGE = 0x00000001;
constexpr UINT NIF_ICON = 0x00000002;
constexpr UINT NIF_TIP = 0x00000004;

// The ANSI record; cbSize holds the record size of the original system (88).
struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char szTip[64];
};
constexpr DWORD NOTIFYICONDATAA_V1_SIZE = 88;

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);

// Where the requests go: the desktop's tray (the default) or a test's recording fake.
class NotifyAreaBackend {
public:
    virtual ~NotifyAreaBackend() = default;
    virtual BOOL Notify(DWORD message, const NOTIFYICONDATAA& data) = 0;
};
// Installs a backend; returns the previous one (null restores the desktop's tray).
NotifyAreaBackend* SetNotifyAreaBackend(NotifyAreaBackend* backend);
