// Whole-process figures for velmora next to a minimal Qt Widgets program that shows and hides
// one dialog, both started the same way on the same display in the same run:
//   start-up   from the spawn to the end of velmora's start-up: the publication that follows
//              its settings load (seen as the record's hot key changing from a mark this tool
//              puts there first to the value option.ini gives, which the start-up's first
//              publication does not carry), and to the minimal program's line on its
//              standard output after show and hide;
//   memory     VmRSS two seconds after that;
//   idle CPU   on-CPU time of all threads over an idle stretch, from the scheduler's
//              nanosecond counters.
// Every file either program writes lives under a temporary folder removed at the end.
//
//   velmora_process_figures [--runs N] [--idle-seconds S]
#include "channel/PeerChannel.h"

#include "channel/ControlBlock.h"
#include "support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kMark = 0xFFFFFFFFu;
// The hot key option.ini gives: ALT. The start-up's first publication carries 0 (CTRL).
constexpr std::uint32_t kLoadedHotkey = 2;
constexpr auto kStartBound = 30s;
constexpr auto kSettle = 2s;

// Ends a program the way a session's end would, so that it leaves nothing behind; a program
// that does not end in time is killed when its ChildProcess goes.
void Stop(ChildProcess& child) {
    if (child.Signal(SIGTERM))
        child.WaitExit(10s);
}

// Runs a program to its end; true when it ended with 0.
bool RunToEnd(const std::string& program, const std::vector<std::string>& args) {
    ChildProcess child(program, args);
    const std::optional<int> status = child.WaitExit(kStartBound);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// The minimal program's line that says its dialog has been shown and hidden.
bool MinimalIsReady(ChildProcess& minimal) {
    const std::optional<std::string> line = minimal.ReadLine(kStartBound);
    return line && *line == "ready";
}

long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The on-CPU time of every thread the process has now, in nanoseconds.
long long CpuNanoseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream stat(entry.path() / "schedstat");
        long long ns = 0;
        if (stat >> ns)
            total += ns;
    }
    return total;
}

// Read without the mutex, so that the moment it changes is seen at once.
std::uint32_t PublishedHotkey(const PeerChannel& peer) {
    std::uint32_t value = kMark;
    peer.Read(offsetof(ControlBlock, hotkeyIndex), &value, sizeof value);
    return value;
}

void MarkRecord(PeerChannel& peer) {
    peer.Lock(INFINITE);
    peer.Write(offsetof(ControlBlock, hotkeyIndex), &kMark, sizeof kMark);
    peer.Unlock();
}

struct Sample {
    double startupMs = -1;
    long rssKb = -1;
};

// velmora: from the spawn to the loaded hot key in the record.
Sample MeasureVelmora(PeerChannel& peer) {
    Sample sample;
    MarkRecord(peer);
    const auto start = Clock::now();
    ChildProcess child(VELMORA_BINARY, {});
    while (PublishedHotkey(peer) != kLoadedHotkey) {
        if (Clock::now() - start > kStartBound || !child.Running())
            return sample;
        std::this_thread::sleep_for(100us);
    }
    sample.startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::this_thread::sleep_for(kSettle);
    sample.rssKb = ResidentKilobytes(child.Pid());
    Stop(child);
    return sample;
}

// The yardstick: from the spawn to its line on standard output.
Sample MeasureMinimal() {
    Sample sample;
    const auto start = Clock::now();
    ChildProcess child(MINIMAL_BINARY, {});
    if (!child.Started() || !MinimalIsReady(child))
        return sample;
    sample.startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::this_thread::sleep_for(kSettle);
    sample.rssKb = ResidentKilobytes(child.Pid());
    Stop(child);
    return sample;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Summary {
    std::vector<double> startupMs;
    std::vector<double> rssKb;
    void Add(const Sample& s) {
        startupMs.push_back(s.startupMs);
        rssKb.push_back(static_cast<double>(s.rssKb));
    }
};

// Both programs idle side by side; the share of one core each used.
bool MeasureIdle(PeerChannel& peer, int seconds, double& velmoraPercent, double& minimalPercent) {
    MarkRecord(peer);
    ChildProcess velmora(VELMORA_BINARY, {});
    ChildProcess minimal(MINIMAL_BINARY, {});
    if (!MinimalIsReady(minimal) ||
        !WaitFor([&peer] { return PublishedHotkey(peer) == kLoadedHotkey; }, kStartBound))
        return false;
    // Past start-up and the hiding of the dialog.
    std::this_thread::sleep_for(3s);
    const long long v0 = CpuNanoseconds(velmora.Pid());
    const long long m0 = CpuNanoseconds(minimal.Pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long v1 = CpuNanoseconds(velmora.Pid());
    const long long m1 = CpuNanoseconds(minimal.Pid());
    const double wallNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    if (!velmora.Running() || !minimal.Running())
        return false;
    velmoraPercent = 100.0 * static_cast<double>(v1 - v0) / wallNs;
    minimalPercent = 100.0 * static_cast<double>(m1 - m0) / wallNs;
    Stop(velmora);
    Stop(minimal);
    return true;
}

bool MakeDirectory(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

int Usage() {
    std::fprintf(stderr, "usage: velmora_process_figures [--runs N] [--idle-seconds S]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    int idleSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--runs" || arg == "--idle-seconds") && i + 1 < argc) {
            const int value = std::atoi(argv[++i]);
            if (value <= 0)
                return Usage();
            (arg == "--runs" ? runs : idleSeconds) = value;
        } else {
            return Usage();
        }
    }

    char rootTemplate[] = "/tmp/velmora-figures.XXXXXX";
    if (!::mkdtemp(rootTemplate)) {
        std::perror("velmora_process_figures: mkdtemp");
        return 1;
    }
    const std::string root = rootTemplate;
    const std::string runtime = root + "/runtime";
    if (!MakeDirectory(runtime, 0700) || !MakeDirectory(root + "/config", 0700) ||
        !MakeDirectory(root + "/data", 0700) || !MakeDirectory(root + "/home", 0700)) {
        std::perror("velmora_process_figures: mkdir");
        return 1;
    }
    // Both this tool and the programs it starts see only the temporary folders.
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("HOME", (root + "/home").c_str(), 1);

    int rc = 1;
    {
        PeerChannel peer;
        std::string error;
        const std::string options = root + "/install/option.ini";
        if (!RunToEnd(SETUP_BINARY, {"install-path", root + "/install"})) {
            std::fprintf(stderr, "velmora_process_figures: velmora-setup failed\n");
        } else if (!(std::ofstream(options, std::ios::binary)
                     << "[HOTKEY]\r\nDISABLE=" << kLoadedHotkey << "\r\n")) {
            std::fprintf(stderr, "velmora_process_figures: cannot write %s\n", options.c_str());
        } else if (!peer.Open(error)) {
            std::fprintf(stderr, "velmora_process_figures: %s\n", error.c_str());
        } else {
            Summary velmora;
            Summary minimal;
            bool ok = true;
            // Alternating, so that a busy moment of the machine falls on both alike.
            for (int run = 0; run < runs && ok; ++run) {
                velmora.Add(MeasureVelmora(peer));
                minimal.Add(MeasureMinimal());
                ok = velmora.startupMs.back() >= 0 && minimal.startupMs.back() >= 0;
            }
            double velmoraCpu = -1;
            double minimalCpu = -1;
            if (!ok) {
                std::fprintf(stderr, "velmora_process_figures: a program did not start\n");
            } else if (!MeasureIdle(peer, idleSeconds, velmoraCpu, minimalCpu)) {
                std::fprintf(stderr, "velmora_process_figures: the idle run failed\n");
            } else {
                const double vs = Median(velmora.startupMs);
                const double ms = Median(minimal.startupMs);
                const double vr = Median(velmora.rssKb) / 1024.0;
                const double mr = Median(minimal.rssKb) / 1024.0;
                std::printf("runs: %d, idle stretch: %d s, QT_QPA_PLATFORM=%s\n", runs, idleSeconds,
                            std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM")
                                                           : "(unset)");
                std::printf("%-28s %12s %14s %8s\n", "", "velmora", "minimal Qt", "ratio");
                std::printf("%-28s %9.1f ms %11.1f ms %7.2fx\n", "start-up (median)", vs, ms,
                            vs / ms);
                std::printf("%-28s %9.1f MB %11.1f MB %7.2fx\n", "resident memory (median)", vr, mr,
                            vr / mr);
                std::printf("%-28s %10.3f %% %12.3f %%\n", "idle CPU (one core)", velmoraCpu,
                            minimalCpu);
                rc = 0;
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return rc;
}
