/*
 * Links .htm pages to a browser through two registry steps: the default value of .htm names a
 * type, and that type's shell\open\command holds the command line. Register reads both steps first
 * and writes only what is lacking. An unreadable value counts as an absent one.
 */
#include "WebBrowser.h"

#include "ProgramSearch.h"

#include "platform/RegistryKey.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kPageType = "htmlfile";

// The default value of HKEY_CLASSES_ROOT\`subKey`, empty when there is none.
std::string DefaultValue(const std::string& subKey) {
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return {};
    // The last byte is kept out of `size` and stays zero, so text stored without its terminator
    // still ends. Text over 1023 bytes fails the query and reads as empty.
    char data[1024] = {};
    DWORD size = sizeof data - 1;
    DWORD type = REG_NONE;
    if (RegQueryValueExA(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return std::string(data);
}

bool SetDefaultValue(const std::string& subKey, const std::string& text) {
    RegistryKey key;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Out(), &disposition);
    // The stored size of a REG_SZ value includes the closing zero, hence the + 1.
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(key.Get(), nullptr, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
    return rc == ERROR_SUCCESS;
}

} // namespace

int WebBrowser::Register() {
    // A program registered already (by the user or another installer) is left as it is.
    const std::string registeredType = DefaultValue(".htm");
    if (!registeredType.empty() && !DefaultValue(registeredType + "\\shell\\open\\command").empty())
        return 0;
    // Debian's choice of web browser; sensible-browser also asks $BROWSER and the desktop.
    const std::string command =
        std::string(ProgramSearch::InPath("x-www-browser") ? "x-www-browser" : "sensible-browser") +
        " \"%1\"";
    const std::string type = registeredType.empty() ? kPageType : registeredType;
    // The type is written before its command. If the second write fails, the next run finds a type
    // without a command, keeps it and tries the command again.
    if ((registeredType.empty() && !SetDefaultValue(".htm", type)) ||
        !SetDefaultValue(type + "\\shell\\open\\command", command)) {
        std::fprintf(stderr, "velmora-setup: cannot register the web browser for .htm pages\n");
        return 1;
    }
    return 0;
}
