// The cost of one OK press in the settings dialog: SaveSettings then LoadSettings, with a
// 99-line allowed list, default settings (so the Run value and its autostart entry are
// written each time, as a real OK does) and every file on a private temporary folder.
#include "mainwnd/CMainDlg.h"
#include "pages/CAllowedPage.h"
#include "platform/Registry.h"
#include "res/ResourceIds.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

std::string g_root;

void RemoveRoot() {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

// A private runtime, config, data and install directory, so the benchmark never meets the
// user's record, registry store or settings, and one offscreen application for the windows.
void PrepareOnce() {
    static const bool ready = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-bench-settings-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        g_root = pattern;
        std::atexit(RemoveRoot);
        for (const char* sub : {"/run", "/config", "/data", "/home", "/install"}) {
            std::filesystem::create_directories(g_root + sub);
            ::chmod((g_root + sub).c_str(), 0700);
        }
        ::setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
        ::setenv("HOME", (g_root + "/home").c_str(), 1);
        ::unsetenv("VELMORA_REGISTRY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "velmora_bench";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives until the process ends
        }
        return true;
    }();
    (void)ready;
}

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
    PrepareOnce();
    if (!RegisterInstallDir(g_root + "/install")) {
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

// Another benchmark file may bring the program's main; this one then gives way.
__attribute__((weak)) int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
