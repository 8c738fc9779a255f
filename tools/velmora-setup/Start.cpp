#include "Start.h"

#include "platform/DataDirectory.h"
#include "platform/Registry.h"
#include "platform/ReplaceProcess.h"
#include "settings/InstallPath.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Only whether a value exists: one that is registered but unusable is the user's to mend
// (velmora says so), not something a menu start may overwrite.
bool IsRegistered() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallPath::KeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    DWORD type = REG_NONE;
    const LONG rc = RegQueryValueExA(key, InstallPath::ValueName, nullptr, &type, nullptr, &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

} // namespace

int Start(int argc, char** argv) {
    if (!IsRegistered()) {
        const std::string base = DataDirectory::Get();
        if (base.empty() || base.front() != '/') {
            std::fprintf(stderr, "velmora-setup: no home folder to keep the data in: set "
                                 "XDG_DATA_HOME or HOME\n");
        } else {
            const std::string dir = base + "/velmora";
            // InstallPath makes the folder (private) and says when it cannot.
            InstallPath(dir.c_str());
        }
        // Whatever failed was said; velmora runs on and says what it lacks.
    }

    std::string directory;
    if (!ExecutableDirectory(directory)) {
        std::fprintf(stderr, "velmora-setup: cannot tell where velmora is installed\n");
        return 1;
    }
    const std::string program = directory + "velmora";
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i)
        args.emplace_back(argv[i]);
    const std::string error = ReplaceProcess(program, args);
    std::fprintf(stderr, "velmora-setup: cannot run %s: %s\n", program.c_str(), error.c_str());
    return 1;
}
