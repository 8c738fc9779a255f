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

std::atomic<ShellBackend*> g_backend{nullptr};

ShellBackend& Backend() {
    ShellBackend* installed = g_backend.load();
    return installed ? *installed : SystemShell();
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether `text` starts with `lower` in any case of its ASCII letters, whatever the locale.
bool StartsWithNoCase(const char* text, const char* lower) {
    for (; *lower; ++text, ++lower) {
        const char c = IsAsciiLetter(*text) ? static_cast<char>(*text | 0x20) : *text;
        if (c != *lower)
            return false;
    }
    return true;
}

// "scheme://..." with a scheme as addresses spell it, or "mailto:...".
bool IsAddress(const std::string& text) {
    if (StartsWithNoCase(text.c_str(), "mailto:"))
        return true;
    if (text.empty() || !IsAsciiLetter(text[0]))
        return false;
    std::size_t i = 1;
    while (i < text.size() && (IsAsciiLetter(text[i]) || (text[i] >= '0' && text[i] <= '9') ||
                               text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return text.compare(i, 3, "://") == 0;
}

} // namespace

ShellBackend* SetShellBackend(ShellBackend* backend) {
    ShellBackend* previous = g_backend.exchange(backend);
    return previous ? previous : &SystemShell();
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR directory, int showCommand) {
    if (verb && *verb && !(StartsWithNoCase(verb, "open") && verb[4] == '\0'))
        return ShellCode(SE_ERR_NOASSOC);
    std::string target = file ? file : "";
    if (target.empty())
        return ShellCode(ERROR_FILE_NOT_FOUND);
    if (!IsAddress(target)) {
        if (target[0] != '/' && directory && *directory) {
            std::string base = directory;
            if (base.back() != '/')
                base += '/';
            target = base + target;
        }
        struct stat st;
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
