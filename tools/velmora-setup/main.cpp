// The installer's registry step: records where Velmora's data files live.
//
//   velmora-setup install-path DIR   creates DIR if needed and stores its absolute path
//   velmora-setup show               prints the stored path
//   velmora-setup start [ARGS...]    registers the default data folder if none is, runs velmora
#include "Start.h"

#include "platform/Registry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kKeyPath = "Software\\Korvath\\velmora";
constexpr const char* kValueName = "InstallPath";
// The program reads the value into a 200-byte buffer, terminator included.
constexpr std::size_t kReaderBuffer = 200;

int Usage() {
    std::fprintf(stderr, "usage: velmora-setup install-path DIR\n"
                         "       velmora-setup show\n"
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
    if (text.size() + 1 > kReaderBuffer) {
        std::fprintf(stderr, "velmora-setup: %s: path longer than %zu bytes\n", text.c_str(),
                     kReaderBuffer - 1);
        return 1;
    }
    fs::create_directories(text, ec);
    if (ec || !fs::is_directory(text, ec)) {
        std::fprintf(stderr, "velmora-setup: cannot create %s\n", text.c_str());
        return 1;
    }

    KeyHandle key;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, nullptr, key.Out(), &disposition);
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(key.Get(), kValueName, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
    if (rc != ERROR_SUCCESS) {
        std::fprintf(stderr, "velmora-setup: cannot write the registry (error %d)\n",
                     static_cast<int>(rc));
        return 1;
    }
    return 0;
}

namespace {

int Show() {
    KeyHandle key;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, key.Out());
    DWORD size = 0;
    DWORD type = REG_NONE;
    if (rc == ERROR_SUCCESS)
        rc = RegQueryValueExA(key.Get(), kValueName, nullptr, &type, nullptr, &size);
    std::string data(size, '\0');
    if (rc == ERROR_SUCCESS && size > 0)
        rc = RegQueryValueExA(key.Get(), kValueName, nullptr, &type,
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
    if (argc >= 2 && std::strcmp(argv[1], "start") == 0)
        return Start(argc, argv);
    return Usage();
}
