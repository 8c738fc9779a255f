#include "InstallPath.h"

#include "platform/IsWritableDirectory.h"
#include "platform/Registry.h"

bool InstallPath::Read(CString& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallPath::KeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    BYTE buffer[BufferSize] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LONG rc = RegQueryValueExA(key, InstallPath::ValueName, nullptr, &type, buffer, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return false;
    // A value stored without its terminator still ends inside the buffer.
    buffer[sizeof buffer - 1] = 0;
    const CString value(reinterpret_cast<const char*>(buffer));
    if (!IsWritableDirectory(value))
        return false;
    path = value;
    return true;
}
