/*
 * Builds a throwaway folder tree, points the environment variables at it and creates the one
 * QApplication, all inside a static initialiser that runs once however many benchmarks call it.
 * main calls it before the benchmark library starts, and an exit handler deletes the tree.
 */
#include "BenchEnvironment.h"

#include "platform/qt/ResourceTable.h"
#include "res/Resources.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace bench {
namespace {

std::string g_root;

void RemoveRoot() {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}

} // namespace

const std::string& PrepareOnce() {
    static const bool ready = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        g_root = pattern;
        // g_root was constructed before main, so this handler runs before its destructor and still
        // sees the path.
        std::atexit(RemoveRoot);
        for (const char* sub : {"/run", "/config", "/data", "/home", "/install"}) {
            // The chmod sets the mode exactly, whatever the umask left.
            std::filesystem::create_directories(g_root + sub);
            ::chmod((g_root + sub).c_str(), 0700);
        }
        ::setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
        ::setenv("HOME", (g_root + "/home").c_str(), 1);
        ::unsetenv("VELMORA_REGISTRY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The variables above come first because Qt picks its platform plugin when the application
        // is constructed.
        if (!QApplication::instance()) {
            // QApplication keeps references to argc and argv, so they must outlive it; hence
            // static.
            static int argc = 1;
            static char name[] = "velmora_bench";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives until the process ends
            SetResourceTable(&g_resourceTable);
        }
        return true;
    }();
    (void)ready;
    return g_root;
}

std::string InstallDir() {
    return PrepareOnce() + "/install";
}

} // namespace bench

int main(int argc, char** argv) {
    bench::PrepareOnce();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
