// The main dialog created modeless with its three pages, for tests of the settings store and
// the pages: the install directory registered (unless a test registers another), the tray
// and the sound device replaced by fakes, and a second view of the shared record to read
// what was published.
#pragma once

#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "mainwnd/CMainDlg.h"
#include "pages/CAllowedPage.h"
#include "pages/CGeneralPage.h"
#include "platform/Registry.h"
#include "platform/qt/CWinApp.h"
#include "platform/qt/ShellNotify.h"
#include "res/ResourceIds.h"
#include "support/RecordingPorts.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>

#include <cstring>
#include <optional>
#include <string>

namespace settingstest {

class App : public CWinApp {
public:
    App() : CWinApp("velmora") {}
};

// A notification area that accepts every request and shows nothing.
class SilentNotifyArea : public NotifyAreaBackend {
public:
    SilentNotifyArea() : m_previous(SetNotifyAreaBackend(this)) {}
    ~SilentNotifyArea() override { SetNotifyAreaBackend(m_previous); }
    SilentNotifyArea(const SilentNotifyArea&) = delete;
    SilentNotifyArea& operator=(const SilentNotifyArea&) = delete;
    BOOL Notify(DWORD, const NOTIFYICONDATAA&) override { return TRUE; }

private:
    NotifyAreaBackend* m_previous;
};

inline constexpr const char* kProgramKey = "Software\\Korvath\\velmora";
inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Stores `bytes` (terminator included when wanted) as "InstallPath", as the installer does.
inline bool StoreInstallPath(const std::string& bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProgramKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc =
        RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

inline bool RegisterInstallDir(const std::string& dir) {
    return StoreInstallPath(dir + '\0');
}

// The "velmora" value under the Run key, if any.
inline std::optional<std::string> RunValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char buffer[1024] = {};
    DWORD size = sizeof buffer - 1;
    DWORD type = REG_NONE;
    const LONG rc =
        RegQueryValueExA(key, "velmora", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(buffer);
}

inline std::string AutostartEntry() {
    return testenv::ConfigDir() + "/autostart/velmora.desktop";
}

class SettingsDialogTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
    }

    // Creates the dialog as the program's start would; its initialisation loads the
    // settings once.
    void CreateDialog() {
        app.m_pMainWnd = &dlg;
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        ASSERT_TRUE(peer.Create("Varnel", sizeof(ControlBlock)));
    }
    bool RegisterInstall() { return RegisterInstallDir(testenv::InstallDir()); }

    CGeneralPage& General() { return dlg.m_tab.General(); }
    CAllowedPage& Allowed() { return dlg.m_tab.Allowed(); }

    // The record as the browser-side component sees it.
    ControlBlock Published() {
        ControlBlock block{};
        if (peer.GetView())
            std::memcpy(&block, peer.GetView(), sizeof block);
        return block;
    }
    ControlBlock* PeerView() { return static_cast<ControlBlock*>(peer.GetView()); }

    // A click by the user on a button of the General page; a disabled button ignores it.
    void ClickGeneral(int id) {
        CWnd* item = General().GetDlgItem(id);
        ASSERT_NE(item, nullptr);
        auto* button = qobject_cast<QAbstractButton*>(item->Widget());
        ASSERT_NE(button, nullptr);
        button->click();
    }
    bool ChooserEnabled() {
        CWnd* item = General().GetDlgItem(IDC_CHOOSEWAV);
        return item && item->IsWindowEnabled();
    }

    static std::string OptionFile() { return testenv::InstallDir() + "/option.ini"; }
    static std::string AllowedFile() { return testenv::InstallDir() + "/WhiteList.txt"; }

    App app;
    SilentNotifyArea tray;
    RecordingSound sound;
    RecordingPorts ports;
    CSharedBlock peer;
    CMainDlg dlg; // last: destroyed first, while the fakes above still stand
};

} // namespace settingstest
