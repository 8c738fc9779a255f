// The cost of one OK press in the settings dialog: SaveSettings then LoadSettings, with a
// 99-line allowed list, default settings (so the Run value and its autostart entry are
// written each time, as a real OK does) and every file on a private temporary folder.
#include "mainwnd/CMainDlg.h"
#include "pages/CAllowedPage.h"
#include "platform/Registry.h"
#include "res/ResourceIds.h"

#include "BenchEnvironment.h"
#include "support/TestRegistry.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

void BM_SettingsOkPress(benchmark::State& state) {
    bench::PrepareOnce();
    if (!testreg::SetInstallPath(bench::InstallDir())) {
        state.SkipWithError("the install directory could not be registered");
        return;
    }
    CMainDlg dialog;
    if (!dialog.Create(IDD_MAIN) || !dialog.m_shared.GetView()) {
        state.SkipWithError("the main dialog could not set up the shared record");
        return;
    }
    auto* allowed = &dialog.m_tab.Allowed();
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
