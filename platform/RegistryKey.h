// An open registry key that closes itself, so no path out of a function leaves it open.
#pragma once

#include "Registry.h"

class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey();

    // Where RegOpenKeyExA or RegCreateKeyExA puts the key; the key held before is closed.
    HKEY* Out();
    // The key, or null when no open or create succeeded.
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};
