// Values a test puts into its own registry store: the ".htm" association of the desktop and
// the install directory the installer would register.
#pragma once

#include "platform/Registry.h"

#include <string>

namespace testreg {

// Sets the default value (or `name`) of `subKey` under `root` to `text`, creating the key.
inline bool SetText(HKEY root, const std::string& subKey, const std::string& text,
                    const char* name = nullptr) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc =
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// Registers `command` as the open command of the web-page type named by ".htm".
inline bool RegisterHtmCommand(const std::string& command, const std::string& type = "htmlfile") {
    return SetText(HKEY_CLASSES_ROOT, ".htm", type) &&
           SetText(HKEY_CLASSES_ROOT, type + "\\shell\\open\\command", command);
}

inline bool SetInstallPath(const std::string& directory) {
    return SetText(HKEY_LOCAL_MACHINE, "Software\\Korvath\\velmora", directory, "InstallPath");
}

} // namespace testreg
