// The cost of one poll tick when no report waits: the main dialog's real tick (timer 1 sent
// to a created dialog, offscreen) against the least any poll must do, a lock, a copy of the
// 216-byte record and an unlock of the same kind of mutex.
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "mainwnd/CMainDlg.h"
#include "res/ResourceIds.h"

#include "BenchEnvironment.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

void BM_PollTickWithoutReport(benchmark::State& state) {
    bench::PrepareOnce();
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
    bench::PrepareOnce();
    CSharedBlock block;
    if (!block.Create(RecordName, sizeof(ControlBlock))) {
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
