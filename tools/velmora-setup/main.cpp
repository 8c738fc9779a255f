// The installer's registry step: records where Velmora's data files live, and which
// program opens web pages when the desktop's opener cannot.
//
//   velmora-setup install-path DIR   creates DIR if needed and stores its absolute path,
//                                    then registers the web browser as web-browser does
//   velmora-setup web-browser        registers the system's web browser for ".htm" pages,
//                                    unless a program is registered for them already
//   velmora-setup show               prints the stored path
//   velmora-setup browser-hosts [HOST]  writes the browsers' manifests for velmora-host
//   velmora-setup start [ARGS...]    registers the default data folder if none is, runs velmora
#include "BrowserHosts.h"
#include "Start.h"

#include "platform/PrivateDirectory.h"
#include "platform/Registry.h"
#include "settings/InstallPath.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kPageType = "htmlfile";

int Usage() {
    std::fprintf(stderr, "usage: velmora-setup install-path DIR\n"
                         "       velmora-setup web-browser\n"
                         "       velmora-setup show\n"
                         "       velmora-setup browser-hosts [HOST]\n"
                         "       velmora-setup start [ARGS...]\n");
    return 2;
}

class KeyHandle {
public:
    KeyHandle() = default;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() {
        if (m_key)
            RegCloseKey(m_key);
    }
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The default value of HKEY_CLASSES_ROOT\`subKey`, empty when there is none.
std::string DefaultValue(const std::string& subKey) {
    KeyHandle key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return {};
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
    KeyHandle key;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Out(), &disposition);
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(key.Get(), nullptr, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
    return rc == ERROR_SUCCESS;
}

// Whether an executable file of that name is found in PATH, as starting it would find it.
bool InPath(const char* name) {
    namespace fs = std::filesystem;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::error_code ec;
            const fs::path candidate = fs::path(dir) / name;
            const fs::perms perms = fs::status(candidate, ec).permissions();
            if (!ec && fs::is_regular_file(candidate, ec) &&
                (perms & (fs::perms::owner_exec | fs::perms::group_exec |
                          fs::perms::others_exec)) != fs::perms::none)
                return true;
        }
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

// The program started for a ".htm" page when the desktop's opener refuses an address. A
// program registered already (by the user or another installer) is left as it is.
int WebBrowser() {
    const std::string registeredType = DefaultValue(".htm");
    if (!registeredType.empty() && !DefaultValue(registeredType + "\\shell\\open\\command").empty())
        return 0;
    // Debian's choice of web browser; sensible-browser also asks $BROWSER and the desktop.
    const std::string command =
        std::string(InPath("x-www-browser") ? "x-www-browser" : "sensible-browser") + " \"%1\"";
    const std::string type = registeredType.empty() ? kPageType : registeredType;
    if ((registeredType.empty() && !SetDefaultValue(".htm", type)) ||
        !SetDefaultValue(type + "\\shell\\open\\command", command)) {
        std::fprintf(stderr, "velmora-setup: cannot register the web browser for .htm pages\n");
        return 1;
    }
    return 0;
}
} // namespace

int InstallPath(const char* dirArgument) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::absolute(fs::path(dirArgument), ec);
    if (ec) {
        std::fprintf(stderr, "velmora-setup: %s: %s\n", dirArgument, ec.message().c_str());
        return 1;
    }
    dir = dir.lexically_normal();
    std::string text = dir.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (text.size() + 1 > static_cast<std::size_t>(InstallPath::BufferSize)) {
        std::fprintf(stderr, "velmora-setup: %s: path longer than %zu bytes\n", text.c_str(),
                     static_cast<std::size_t>(InstallPath::BufferSize) - 1);
        return 1;
    }
    // The folder will hold the user's browsing history: nobody else may look in.
    if (!PrivateDirectory::Make(text)) {
        std::fprintf(stderr, "velmora-setup: cannot create %s\n", text.c_str());
        return 1;
    }

    KeyHandle key;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, InstallPath::KeyPath, 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Out(), &disposition);
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(key.Get(), InstallPath::ValueName, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
    if (rc != ERROR_SUCCESS) {
        std::fprintf(stderr, "velmora-setup: cannot write the registry (error %d)\n",
                     static_cast<int>(rc));
        return 1;
    }
    // The data directory is what the program cannot do without; a browser that could not be
    // registered was reported and leaves only the fallback for addresses unset.
    WebBrowser();
    return 0;
}

namespace {

int Show() {
    KeyHandle key;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallPath::KeyPath, 0, KEY_READ, key.Out());
    DWORD size = 0;
    DWORD type = REG_NONE;
    if (rc == ERROR_SUCCESS)
        rc = RegQueryValueExA(key.Get(), InstallPath::ValueName, nullptr, &type, nullptr, &size);
    std::string data(size, '\0');
    if (rc == ERROR_SUCCESS && size > 0)
        rc = RegQueryValueExA(key.Get(), InstallPath::ValueName, nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc != ERROR_SUCCESS) {
        std::fprintf(stderr, "velmora-setup: no install path is set\n");
        return 1;
    }
    data.resize(std::strlen(data.c_str()));
    std::printf("%s\n", data.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "install-path") == 0 && *argv[2])
        return InstallPath(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "show") == 0)
        return Show();
    if (argc == 2 && std::strcmp(argv[1], "web-browser") == 0)
        return WebBrowser();
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "browser-hosts") == 0)
        return BrowserHosts::Run(argc == 3 ? argv[2] : nullptr);
    if (argc >= 2 && std::strcmp(argv[1], "start") == 0)
        return Start(argc, argv);
    return Usage();
}
