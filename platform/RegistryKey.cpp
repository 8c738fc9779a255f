/*
 * Closes the held key on destruction, and before its slot is filled again.
 */
#include "RegistryKey.h"

RegistryKey::~RegistryKey() {
    if (m_key)
        RegCloseKey(m_key);
}

HKEY* RegistryKey::Out() {
    if (m_key)
        RegCloseKey(m_key);
    // If the next open fails, the slot stays null and the old handle isn't closed twice.
    m_key = nullptr;
    return &m_key;
}
