/*
 * Checks and prepares the arguments of both calls, then passes them to the installed backend or,
 * when there is none, to the system's. Errors found here return before any backend is asked.
 */
#include "Shell.h"

#include "CommandLine.h"
#include "PosixShell.h"

#include <atomic>
#include <sys/stat.h>

namespace {

ShellBackend& SystemShell() {
    static PosixShell shell;
    return shell;
}

// Not owned: whoever installs a backend must keep it alive while it is installed.
std::atomic<ShellBackend*> g_backend{nullptr};

// "open" in any case of its letters, whatever the locale's case rules.
bool IsOpenVerb(const char* verb) {
    const char* open = "open";
    for (; *open; ++verb, ++open) {
        // Setting bit 0x20 lowers a capital: 'O' is 0x4F and becomes 0x6F, 'o'.
        const char c = *verb >= 'A' && *verb <= 'Z' ? static_cast<char>(*verb | 0x20) : *verb;
        if (c != *open)
            return false;
    }
    // Refuses longer words such as "opening". A shorter one already failed in the loop at its
    // closing zero.
    return *verb == '\0';
}

ShellBackend& Backend() {
    ShellBackend* installed = g_backend.load();
    return installed ? *installed : SystemShell();
}

} // namespace

ShellBackend* SetShellBackend(ShellBackend* backend) {
    ShellBackend* previous = g_backend.exchange(backend);
    // Names the system backend instead of returning null.
    return previous ? previous : &SystemShell();
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR directory, int showCommand) {
    if (verb && *verb && !IsOpenVerb(verb))
        return ShellCode(SE_ERR_NOASSOC);
    std::string target = file ? file : "";
    if (target.empty())
        return ShellCode(ERROR_FILE_NOT_FOUND);
    // An address is no file path, so it skips the directory and the existence check.
    if (!PosixShell::IsAddress(target)) {
        if (target[0] != '/' && directory && *directory) {
            std::string base = directory;
            if (base.back() != '/')
                base += '/';
            target = base + target;
        }
        // A path that names nothing is refused here, so no backend is ever asked to open it.
        struct stat st;
        // stat follows links, so a link to nothing is refused too.
        if (::stat(target.c_str(), &st) != 0)
            return ShellCode(ERROR_FILE_NOT_FOUND);
    }
    return ShellCode(Backend().Open(target, showCommand));
}

UINT WinExec(LPCSTR commandLine, UINT showCommand) {
    if (!commandLine)
        return 0;
    const std::vector<std::string> argv = CommandLine::Split(commandLine);
    if (argv.empty())
        return 0;
    if (argv[0].empty())
        return ERROR_FILE_NOT_FOUND;
    return static_cast<UINT>(Backend().Spawn(argv, static_cast<int>(showCommand)));
}
