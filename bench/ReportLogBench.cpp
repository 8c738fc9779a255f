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

#include "BenchEnvironment.h"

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

const char kAddress[] = "http://ads.example.com/popup/window.html?campaign=12345&slot=7";

std::string LogPath(const char* name) {
    return bench::InstallDir() + "/" + name;
}

void BM_ReportHandledWithLog(benchmark::State& state) {
    bench::PrepareOnce();
    CMainDlg dialog;
    if (!dialog.Create(IDD_MAIN) || !dialog.m_shared.GetView()) {
        state.SkipWithError("the main dialog could not set up the shared record");
        return;
    }
    dialog.m_soundPC = 0;
    dialog.m_flashIcon = 0;
    dialog.m_soundWav = 0;
    dialog.m_saveLog = 1;
    dialog.m_installDir = bench::InstallDir().c_str();
    std::filesystem::remove(LogPath("Log.txt"));
    auto* stats = &dialog.m_tab.Statistics();
    CSharedBlock peer;
    if (!peer.Create(RecordName, sizeof(ControlBlock))) {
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
    bench::PrepareOnce();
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
    bench::PrepareOnce();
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
    bench::PrepareOnce();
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
