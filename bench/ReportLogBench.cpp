// The cost of one handled report with the history log on (the line formed, the header test,
// the append to Log.txt, the line listed, the record cleared) against the least a logger
// must do, an open + append + close of the same file; and WhiteList.txt of 99 lines read
// and written.
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "mainwnd/CMainDlg.h"
#include "pages/CStatsPage.h"
#include "res/ResourceIds.h"
#include "settings/AllowedListFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_root;

void RemoveRoot() {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

// A private runtime, config, data and install directory, so the benchmark never meets the
// user's record or files, and one offscreen application for the windows.
void PrepareOnce() {
    static const bool ready = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-bench-log-XXXXXX").string();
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

const char kAddress[] = "http://ads.example.com/popup/window.html?campaign=12345&slot=7";

std::string LogPath(const char* name) {
    return g_root + "/install/" + name;
}

void BM_ReportHandledWithLog(benchmark::State& state) {
    PrepareOnce();
    CMainDlg dialog;
    if (!dialog.Create(IDD_MAIN) || !dialog.m_shared.GetView()) {
        state.SkipWithError("the main dialog could not set up the shared record");
        return;
    }
    dialog.m_soundPC = 0;
    dialog.m_flashIcon = 0;
    dialog.m_soundWav = 0;
    dialog.m_saveLog = 1;
    dialog.m_installDir = (g_root + "/install").c_str();
    std::filesystem::remove(LogPath("Log.txt"));
    auto* stats = dynamic_cast<CStatsPage*>(dialog.m_tab.m_pages[1]);
    CSharedBlock peer;
    if (!stats || !peer.Create("Varnel", sizeof(ControlBlock))) {
        state.SkipWithError("no Statistics page or no peer view");
        return;
    }
    auto* record = static_cast<ControlBlock*>(peer.GetView());
    for (auto _ : state) {
        // The peer's part: its report placed under the lock.
        peer.Lock(INFINITE);
        std::memcpy(record->reportText, kAddress, sizeof kAddress);
        peer.Unlock();
        // Ours: one poll tick that finds and handles it.
        dialog.SendMessage(WM_TIMER, 1, 0);
    }
    if (record->reportText[0] != '\0' ||
        stats->m_list.GetCount() != static_cast<int>(state.iterations()))
        state.SkipWithError("reports were not handled");
    dialog.DestroyWindow();
}
BENCHMARK(BM_ReportHandledWithLog);

void BM_ReportBareOpenAppendClose(benchmark::State& state) {
    PrepareOnce();
    const std::string path = LogPath("Bare.txt");
    std::filesystem::remove(path);
    // The same bytes a handled report appends: "[HH:MM:SS] killed : " + address + CR LF.
    const std::string line = std::string("[12:34:56] killed : ") + kAddress + "\r\n";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            state.SkipWithError("cannot append");
            break;
        }
        ::close(fd);
    }
}
BENCHMARK(BM_ReportBareOpenAppendClose);

std::vector<CString> NinetyNineLines() {
    std::vector<CString> lines;
    for (int i = 0; i < AllowedListFile::MaxLines; ++i)
        lines.emplace_back("http://allowed" + std::to_string(i) + ".example.com/path/page.html");
    return lines;
}

void BM_AllowedListSave99(benchmark::State& state) {
    PrepareOnce();
    const std::string path = LogPath("WhiteList.txt");
    const std::vector<CString> lines = NinetyNineLines();
    for (auto _ : state) {
        if (!AllowedListFile::Write(path.c_str(), lines)) {
            state.SkipWithError("cannot save");
            break;
        }
    }
}
BENCHMARK(BM_AllowedListSave99);

void BM_AllowedListLoad99(benchmark::State& state) {
    PrepareOnce();
    const std::string path = LogPath("WhiteList.txt");
    if (!AllowedListFile::Write(path.c_str(), NinetyNineLines())) {
        state.SkipWithError("cannot save");
        return;
    }
    std::vector<CString> lines;
    for (auto _ : state) {
        AllowedListFile::Read(path.c_str(), lines);
        benchmark::DoNotOptimize(lines.data());
    }
    if (lines.size() != static_cast<std::size_t>(AllowedListFile::MaxLines))
        state.SkipWithError("the list did not load whole");
}
BENCHMARK(BM_AllowedListLoad99);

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
