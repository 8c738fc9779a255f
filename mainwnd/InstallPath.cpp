/*
 * Looks up the install directory in the machine-wide registry and changes the caller's string only
 * on success.
 */
#include "InstallPath.h"

#include "platform/Registry.h"

bool InstallPath::Read(CString& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Korvath\\velmora", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    BYTE buffer[200] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LONG rc = RegQueryValueExA(key, "InstallPath", nullptr, &type, buffer, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return false;
    // Registry text may lack its terminator; this zero bounds the conversion below.
    buffer[sizeof buffer - 1] = 0;
    path = CString(reinterpret_cast<const char*>(buffer));
    return true;
}
