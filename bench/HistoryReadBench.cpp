// The host's read of Log.txt for the history page: a month of a busy user's reports, and a
// file past every bound (only its last 4 MiB read, the newest 5,000 reports kept).
#include "platform/CTime.h"
#include "settings/HistoryLogReader.h"

#include "BenchEnvironment.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <string>

namespace {

// `perDay` reports a day for `days` days up to today, under a header each day.
std::string WriteLog(int days, int perDay) {
    bench::PrepareOnce();
    const std::string path = bench::InstallDir() + "/Log.txt";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::time_t now = std::time(nullptr);
    for (int ago = days - 1; ago >= 0; --ago) {
        out << CTime(now - ago * 86400).Format("%A, %B %d, %Y").str() << "\r\n";
        for (int i = 0; i < perDay; ++i)
            out << "[10:" << (i / 60) % 60 / 10 << (i / 60) % 10 << ":" << (i % 60) / 10 << i % 10
                << "] killed : http://ads" << i % 37
                << ".example.com/popup/window.html?campaign=12345&slot=" << i << "\r\n";
    }
    return CTime(now).Format("%Y-%m-%d").str();
}

void Read(benchmark::State& state, const std::string& today, std::size_t expected) {
    const CString directory(bench::InstallDir());
    for (auto _ : state) {
        const HistoryLogReader::History history = HistoryLogReader::Read(directory, today);
        if (history.reports.size() != expected) {
            state.SkipWithError("the history was not read as written");
            return;
        }
        benchmark::DoNotOptimize(history.reports.data());
    }
}

void BM_HistoryReadMonth(benchmark::State& state) {
    const std::string today = WriteLog(30, 100);
    Read(state, today, 3000);
}
BENCHMARK(BM_HistoryReadMonth)->Unit(benchmark::kMillisecond);

void BM_HistoryReadPastTheBounds(benchmark::State& state) {
    const std::string today = WriteLog(60, 1500); // about 8.5 MB
    Read(state, today, 5000);
}
BENCHMARK(BM_HistoryReadPastTheBounds)->Unit(benchmark::kMillisecond);

} // namespace
