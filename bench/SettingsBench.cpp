// The cost of one OK press in the settings dialog: SaveSettings then LoadSettings, with a
// 99-line allowed list, default settings (so the Run value and its autostart entry are
// written each time, as a real OK does) and every file on a private temporary folder.
#include "mainwnd/CMainDlg.h"
#include "pages/CAllowedPage.h"
#include "platform/Registry.h"
#include "res/ResourceIds.h"

#include "BenchEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

bool RegisterInstallDir(const std::string& dir) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Korvath\\velmora", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc =
        RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                       static_cast<DWORD>(dir.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

void BM_SettingsOkPress(benchmark::State& state) {
    bench::PrepareOnce();
    if (!RegisterInstallDir(bench::InstallDir())) {
        state.SkipWithError("the install directory could not be registered");
        return;
    }
    CMainDlg dialog;
    if (!dialog.Create(IDD_MAIN) || !dialog.m_shared.GetView()) {
        state.SkipWithError("the main dialog could not set up the shared record");
        return;
    }
    auto* allowed = static_cast<CAllowedPage*>(dialog.m_tab.m_pages[2]);
    allowed->m_list.ResetContent();
    for (int i = 0; i < 99; ++i)
        allowed->m_list.AddString(
            ("http://site" + std::to_string(i) + ".example.com/popup/allowed.html").c_str());

    for (auto _ : state) {
        dialog.SaveSettings();
        dialog.LoadSettings();
    }
    if (allowed->m_list.GetCount() != 99 || dialog.m_installDir.IsEmpty())
        state.SkipWithError("the settings did not make the round trip");
    dialog.DestroyWindow();
}
BENCHMARK(BM_SettingsOkPress)->Unit(benchmark::kMicrosecond);

} // namespace
