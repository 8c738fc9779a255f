// User-interface calls of the operating system that the product makes directly.
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <functional>

// Finds no window titled `title` and takes the title for a window this process is about to
// make, in one step: of several processes asking at once, exactly one gets it. FALSE when a
// window has the title or another process took it first. The first window of this process
// that gets the title takes the reservation over; otherwise it ends with the process.
BOOL ReserveWindowTitle(LPCSTR title);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
int GetSystemMetrics(int index);
BOOL GetCursorPos(POINT* point);
HICON LoadIconResource(UINT resourceId); // shared, never freed
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Tests answer message boxes without a person; the hook returns the button pressed.
using MessageBoxHook =
    std::function<int(HWND owner, const CString& text, const CString& caption, UINT type)>;
MessageBoxHook SetMessageBoxHookForTesting(MessageBoxHook hook);
