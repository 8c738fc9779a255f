// The cost of one poll tick when no report waits: the main dialog's real tick (timer 1 sent
// to a created dialog, offscreen) against the least any poll must do, a lock, a copy of the
// 216-byte record and an unlock of the same kind of mutex.
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "mainwnd/CMainDlg.h"
#include "res/ResourceIds.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

std::string g_root;

void RemoveRoot() {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

// A private runtime, config and data directory, so the benchmark never meets the user's
// record or settings, and one offscreen application for the windows.
void PrepareOnce() {
    static const bool ready = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        g_root = pattern;
        std::atexit(RemoveRoot);
        for (const char* sub : {"/run", "/config", "/data", "/home"}) {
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

void BM_PollTickWithoutReport(benchmark::State& state) {
    PrepareOnce();
    CMainDlg dialog;
    if (!dialog.Create(IDD_MAIN) || !dialog.m_shared.GetView()) {
        state.SkipWithError("the main dialog could not set up the shared record");
        return;
    }
    for (auto _ : state)
        dialog.SendMessage(WM_TIMER, 1, 0);
    benchmark::DoNotOptimize(dialog.m_block);
    dialog.DestroyWindow();
}
BENCHMARK(BM_PollTickWithoutReport);

void BM_PollBareLockCopyUnlock(benchmark::State& state) {
    PrepareOnce();
    CSharedBlock block;
    if (!block.Create("Varnel", sizeof(ControlBlock))) {
        state.SkipWithError("the shared record could not be set up");
        return;
    }
    ControlBlock copy;
    for (auto _ : state) {
        block.Lock(INFINITE);
        std::memcpy(&copy, block.GetView(), sizeof copy);
        block.Unlock();
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PollBareLockCopyUnlock);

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
