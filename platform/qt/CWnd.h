// A window: a top-level window, a dialog or a control. Messages reach it through
// WindowProc, which searches the message map and falls back to the default handling.
#pragma once

#include "CCmdTarget.h"
#include "CRect.h"
#include "platform/CString.h"
#include "platform/WinStyles.h"

#include <memory>

class CMenu;
class CDataExchange;
struct CWndPrivate;
class QWidget;

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The live window behind a handle, or null when it was destroyed.
    static CWnd* FromHandle(HWND hWnd);

    // A plain hidden window that only receives messages.
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu);
    virtual BOOL DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const; // tests read back what EnableWindow did
    void CenterWindow();
    BOOL SetForegroundWindow();
    static const CWnd wndTop; // HWND_TOP for SetWindowPos
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT rect) const; // screen coordinates
    void GetClientRect(LPRECT rect) const;
    void ScreenToClient(LPRECT rect) const;
    void SetWindowText(LPCSTR text);
    int GetWindowText(CString& text) const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CMenu* GetSystemMenu(BOOL revert);
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const; // tests read back what SetIcon did
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* timerProc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Takes over an existing control of a dialog, as the framework's control binding does.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // Platform side: the widget behind this window, null while there is none.
    QWidget* Widget() const;
    CWndPrivate* Private() const { return d.get(); }

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification sent to the parent is offered back to the control first.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Default handlers, called by derived classes for the default behaviour.
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    void OnDestroy();

private:
    friend struct CWndPrivate;
    std::unique_ptr<CWndPrivate> d;
};
