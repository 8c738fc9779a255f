/*
 * Decides when the host starts whether to launch Velmora, and if so finds the setup program and
 * runs it detached. The stored setting and the window title lock decide first; only then is a
 * program looked for, in the environment and after that relative to the host's own folder.
 * Problems are printed and the step simply returns, so the host carries on without it.
 */
#include "BrowserStart.h"

#include "channel/MainWindowTitle.h"
#include "platform/Kernel.h"
#include "platform/PosixShell.h"
#include "platform/Profile.h"
#include "platform/WindowTitleLock.h"
#include "settings/DataFiles.h"
#include "settings/InstallPath.h"
#include "settings/OptionKeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef VELMORA_SETUP_FROM_HOST
// Taken from the folder the host program lies in, unless the build defines another path. A host in
// /opt/v/lib/host gets /opt/v/bin/velmora-setup.
#define VELMORA_SETUP_FROM_HOST "../../bin/velmora-setup"
#endif

namespace {

bool IsProgram(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // status follows symbolic links, so a link to a program counts as one. Whether this very user
    // may execute it shows only when it is started.
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status))
        return false;
    const fs::perms any = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return (status.permissions() & any) != fs::perms::none;
}

std::string OwnDirectory() {
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length that fills the buffer may belong to a path cut short, which would name a wrong
    // folder, so it is treated as a failure.
    if (length == 0 || length >= sizeof path - 1)
        return {};
    std::string text(path, length);
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

} // namespace

int BrowserStart::StoredSetting() {
    CString directory;
    if (!InstallPath::Read(directory))
        return 1;
    const CString file = DataFiles::Options(directory);
    char value[64] = {};
    const OptionKey& option = OptionKeys::StartWithIE;
    GetPrivateProfileStringA(option.section, option.key, option.defaultValue, value, sizeof value,
                             file);
    // Text that is not a number becomes 0 and so means no start.
    return std::atoi(value);
}

std::string BrowserStart::ChooseSetup(const char* fromEnvironment, const std::string& ownDirectory,
                                      const std::string& fromOwnDirectory) {
    if (fromEnvironment && fromEnvironment[0] == '/' && IsProgram(fromEnvironment))
        return fromEnvironment;
    if (ownDirectory.empty() || ownDirectory[0] != '/' || fromOwnDirectory.empty())
        return {};
    // The ".." parts are resolved in the text alone, without following links.
    const std::string installed =
        std::filesystem::path(ownDirectory + "/" + fromOwnDirectory).lexically_normal();
    return IsProgram(installed) ? installed : std::string();
}

void BrowserStart::StartIfWanted() {
    if (!ShouldStart(WindowTitleLock::IsTaken(MainWindowTitle), StoredSetting()))
        return;
    const char* fromEnvironment = std::getenv("VELMORA_SETUP_PROGRAM");
    // An unset or empty variable passes in silence. An unusable one is named here, and ChooseSetup
    // then turns to the installed program.
    if (fromEnvironment && *fromEnvironment &&
        (fromEnvironment[0] != '/' || !IsProgram(fromEnvironment)))
        std::fprintf(stderr,
                     "velmora-host: VELMORA_SETUP_PROGRAM=%s is not an absolute path of a "
                     "program; ignored\n",
                     fromEnvironment);
    const std::string setup = ChooseSetup(fromEnvironment, OwnDirectory(), VELMORA_SETUP_FROM_HOST);
    if (setup.empty()) {
        std::fprintf(stderr, "velmora-host: no velmora-setup found to start velmora with\n");
        return;
    }
    // The error number is the return value itself, so errno is not consulted.
    if (const int rc = PosixShell::StartDetached({setup, "start"}); rc != 0)
        std::fprintf(stderr, "velmora-host: cannot start %s: %s\n", setup.c_str(),
                     std::strerror(rc));
}
