#include "SetRunAtStartup.h"

#include "platform/Kernel.h"
#include "platform/RegistryKey.h"

#include <cstring>

void SetRunAtStartup(int enable) {
    char path[256] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path cut to fit names a program that does not exist: registering it would start
    // nothing at the next session, so the registration stays as it was.
    if (enable == 1 && (length == 0 || length >= sizeof path))
        return;

    static const char* const levels[] = {"SoftWare", "Microsoft", "Windows", "CurrentVersion",
                                         "Run"};
    constexpr int levelCount = sizeof levels / sizeof levels[0];
    RegistryKey keys[levelCount];
    int opened = 0;
    HKEY parent = HKEY_LOCAL_MACHINE;
    for (; opened < levelCount; ++opened) {
        DWORD disposition = 0;
        if (RegCreateKeyExA(parent, levels[opened], 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, keys[opened].Out(),
                            &disposition) != ERROR_SUCCESS)
            break;
        parent = keys[opened].Get();
    }

    if (opened == levelCount) {
        HKEY run = keys[levelCount - 1].Get();
        if (enable == 1)
            RegSetValueExA(run, "velmora", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                           static_cast<DWORD>(std::strlen(path) + 1));
        else
            RegDeleteValueA(run, "velmora");
    }
}
