// The main dialog created modeless in the test's fresh runtime directory, with the install
// directory registered, a recording notification area and sound device, message boxes
// answered and recorded, and a peer on the shared record. Timers are driven by sending
// WM_TIMER where the order of events matters.
#pragma once

#include "mainwnd/CMainDlg.h"
#include "platform/Registry.h"
#include "platform/qt/CWinApp.h"
#include "res/ResourceIds.h"
#include "support/NotifyAreaRecorder.h"
#include "support/RecordPeer.h"
#include "support/RecordingPorts.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"
#include "support/UiHookGuards.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// The application object of a GUI test: its name is the caption of "Memory error".
class HarnessApp : public CWinApp {
public:
    HarnessApp() : CWinApp("velmora") {}
};

inline bool RegisterInstallDir(const std::string& dir) {
    return testreg::SetInstallPath(dir);
}

// option.ini with quiet alerts (no tone, no flash) unless a test asks for them, and the
// given hot key and start-with-browser values, so that a load is visible in the record.
inline std::string QuietOptions(int hotkeyIndex = 2, int startWithIE = 0) {
    return "[HOTKEY]\r\nDISABLE=" + std::to_string(hotkeyIndex) +
           "\r\n[GENERAL]\r\nStartWithIE=" + std::to_string(startWithIE) +
           "\r\nStartup=0\r\nSaveLog=1\r\n[NOTIFICATION]\r\nSOUNDPC=0\r\nSOUNDWAV=0\r\n"
           "FLASHICON=0\r\nWAVFILE=\r\n";
}

class MainDialogHarness : public ::testing::Test {
protected:
    void SetUp() override {
        // Report lines and log headers in a fixed zone.
        const char* tz = std::getenv("TZ");
        m_savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ASSERT_TRUE(RegisterInstallDir(testenv::InstallDir()));
        ASSERT_TRUE(testenv::WriteFile(OptionFile(), QuietOptions()));
    }
    void TearDown() override {
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
        if (m_savedTz)
            ::setenv("TZ", m_savedTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // Creates the dialog modeless, as the program's modal run would initialise it.
    bool CreateDialog() {
        app.m_pMainWnd = &dlg;
        return dlg.Create(IDD_MAIN) != FALSE;
    }
    void Poll() { dlg.SendMessage(WM_TIMER, CMainDlg::kPollTimer, 0); }
    void Command(UINT id) { dlg.SendMessage(WM_COMMAND, id, 0); }

    static std::string OptionFile() { return testenv::InstallDir() + "/option.ini"; }
    static std::string LogFile() { return testenv::InstallDir() + "/Log.txt"; }
    static std::string AllowedFile() { return testenv::InstallDir() + "/WhiteList.txt"; }
    static std::string RuntimeFile(const char* name) { return testenv::RuntimeDir() + "/" + name; }

    HarnessApp app;
    NotifyAreaRecorder tray;
    RecordingSound sound;
    RecordingPorts ports;
    MessageBoxRecorder boxes;
    RecordPeer peer;
    CMainDlg dlg; // last: destroyed first, while the fakes above still stand

private:
    std::optional<std::string> m_savedTz;
};
