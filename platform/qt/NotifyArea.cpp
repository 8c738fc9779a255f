/*
 * Turns tray icon requests into QSystemTrayIcon objects and their clicks into window messages. A
 * request goes through Shell_NotifyIconA to the installed backend, or to the desktop's tray when
 * none is installed. The tray keeps its icons in a map by window and identifier, so an icon must
 * be added before it can be changed or deleted. Clicks take the way back: Qt's activated signal is
 * translated to a mouse message and sent to the window under the callback number given at the add.
 */
#include "CWnd.h"
#include "Codec.h"
#include "ShellNotify.h"

#include <QIcon>
#include <QSystemTrayIcon>

#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

// The desktop's notification area through Qt; without a tray host the add request fails.
class DesktopTray : public NotifyAreaBackend {
public:
    BOOL Notify(DWORD message, const NOTIFYICONDATAA& data) override {
        const auto key = std::make_pair(data.hWnd, data.uID);
        switch (message) {
        case NIM_ADD: {
            // A second add for the same window and identifier fails and leaves the first icon as
            // it was.
            if (m_icons.count(key) || !QSystemTrayIcon::isSystemTrayAvailable())
                return FALSE;
            auto icon = std::make_unique<QSystemTrayIcon>();
            Entry entry{std::move(icon), data.uCallbackMessage};
            // Picture and tip are set before show(), so the icon does not appear empty first.
            Apply(*entry.icon, data);
            // Copied out because the lambda runs long after this call, when the caller's record
            // may be gone.
            const HWND target = data.hWnd;
            const UINT id = data.uID;
            const UINT callback = data.uCallbackMessage;
            QObject::connect(entry.icon.get(), &QSystemTrayIcon::activated,
                             [target, id, callback](QSystemTrayIcon::ActivationReason reason) {
                                 UINT mouse = 0;
                                 switch (reason) {
                                 case QSystemTrayIcon::Trigger:
                                     mouse = WM_LBUTTONUP;
                                     break;
                                 case QSystemTrayIcon::Context:
                                     mouse = WM_RBUTTONUP;
                                     break;
                                 case QSystemTrayIcon::DoubleClick:
                                     mouse = WM_LBUTTONDBLCLK;
                                     break;
                                 // Other reasons, such as a middle click, send nothing.
                                 default:
                                     return;
                                 }
                                 // Looked up at each click, not kept as a pointer: a window that
                                 // is gone by then is simply passed over.
                                 if (CWnd* wnd = CWnd::FromHandle(target))
                                     wnd->SendMessage(callback, id, mouse);
                             });
            entry.icon->show();
            // Moving the entry moves only the owning pointer; the tray icon keeps its address, and
            // so its connection.
            m_icons.emplace(key, std::move(entry));
            return TRUE;
        }
        case NIM_MODIFY: {
            auto it = m_icons.find(key);
            if (it == m_icons.end())
                return FALSE;
            Apply(*it->second.icon, data);
            return TRUE;
        }
        case NIM_DELETE: {
            auto it = m_icons.find(key);
            if (it == m_icons.end())
                return FALSE;
            it->second.icon->hide();
            // Erasing the entry destroys the icon, which also ends its signal connection.
            m_icons.erase(it);
            return TRUE;
        }
        default:
            return FALSE;
        }
    }

private:
    struct Entry {
        std::unique_ptr<QSystemTrayIcon> icon;
        UINT callback;
    };

    // Changes only what uFlags names: with NIF_TIP alone the picture stays as it is.
    static void Apply(QSystemTrayIcon& icon, const NOTIFYICONDATAA& data) {
        if (data.uFlags & NIF_ICON) {
            // The handle is a QIcon pointer in disguise; setIcon copies the icon, and a null
            // handle clears the picture.
            const auto* q = reinterpret_cast<const QIcon*>(data.hIcon);
            icon.setIcon(q ? *q : QIcon());
        }
        // A tip that fills all 64 bytes has no terminating zero, so the length is capped at the
        // array's size.
        if (data.uFlags & NIF_TIP)
            icon.setToolTip(
                Codec::ToQt(data.szTip, static_cast<int>(strnlen(data.szTip, sizeof data.szTip))));
    }

    std::map<std::pair<HWND, UINT>, Entry> m_icons;
};

NotifyAreaBackend*& Installed() {
    static NotifyAreaBackend* backend = nullptr;
    return backend;
}

NotifyAreaBackend& Desktop() {
    // Never destroyed: icons must not outlive the application object at exit.
    static DesktopTray* tray = new DesktopTray;
    return *tray;
}

} // namespace

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data) {
    if (!data)
        return FALSE;
    // The desktop's tray is made only when a request finds no backend installed, so a test with
    // its own never creates it.
    NotifyAreaBackend* backend = Installed() ? Installed() : &Desktop();
    return backend->Notify(message, *data);
}

NotifyAreaBackend* SetNotifyAreaBackend(NotifyAreaBackend* backend) {
    NotifyAreaBackend* previous = Installed();
    Installed() = backend;
    return previous;
}
