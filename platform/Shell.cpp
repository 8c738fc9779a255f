#include "Shell.h"

#include "CommandLine.h"
#include "PosixShell.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <strings.h>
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

// "scheme://..." with a scheme as addresses spell it, or "mailto:...".
bool IsAddress(const std::string& text) {
    if (text.size() >= 7 && ::strncasecmp(text.c_str(), "mailto:", 7) == 0)
        return true;
    const auto isAlpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)); };
    if (text.empty() || !isAlpha(text[0]))
        return false;
    std::size_t i = 1;
    while (i < text.size() &&
           (isAlpha(text[i]) || std::isdigit(static_cast<unsigned char>(text[i])) ||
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
    if (verb && *verb && ::strcasecmp(verb, "open") != 0)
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
