#include "InstallPath.h"

#include "platform/PrivateDirectory.h"
#include "platform/RegistryKey.h"

#include <cstring>

namespace {

// The program's key, opened for reading or created for writing.
class Key {
public:
    explicit Key(bool create) {
        DWORD disposition = 0;
        if (create)
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, InstallPath::KeyPath, 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, m_key.Out(), &disposition);
        else
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallPath::KeyPath, 0, KEY_READ, m_key.Out());
    }
    HKEY Get() const { return m_key.Get(); }

private:
    RegistryKey m_key;
};

} // namespace

bool InstallPath::Read(CString& path) {
    const Key key(false);
    if (!key.Get())
        return false;
    BYTE buffer[BufferSize] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(key.Get(), ValueName, nullptr, &type, buffer, &size) != ERROR_SUCCESS)
        return false;
    // A value stored without its terminator still ends inside the buffer.
    buffer[sizeof buffer - 1] = 0;
    const CString value(reinterpret_cast<const char*>(buffer));
    // A folder another user owns or may write in would let them read the history and set
    // the list the browser allows, or link the files to ones of ours.
    if (PrivateDirectory::Check(value.str()) != PrivateDirectory::Standing::Usable)
        return false;
    path = value;
    return true;
}

bool InstallPath::Stored(std::string& value) {
    const Key key(false);
    if (!key.Get())
        return false;
    DWORD size = 0;
    DWORD type = REG_NONE;
    if (RegQueryValueExA(key.Get(), ValueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    std::string data(size, '\0');
    if (size > 0 && RegQueryValueExA(key.Get(), ValueName, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    data.resize(std::strlen(data.c_str()));
    value = data;
    return true;
}

bool InstallPath::Write(const std::string& path) {
    if (!Fits(path))
        return false;
    const Key key(true);
    return key.Get() && RegSetValueExA(key.Get(), ValueName, 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(path.c_str()),
                                       static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS;
}
