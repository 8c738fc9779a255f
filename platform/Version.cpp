/*
 * Answers both version queries from the installed backend, or from a built-in one for this system
 * when none is set. GetVersionExA checks the record's size and asks the backend before it writes;
 * GetVersion packs the same description into a number. The backend pointer is not owned, so a
 * backend must outlive its installation.
 */
#include "Version.h"

#include <atomic>

namespace {

VersionBackend& ThisSystem() {
    static VersionBackend system;
    return system;
}

std::atomic<VersionBackend*> g_backend{nullptr};

VersionBackend& Backend() {
    VersionBackend* installed = g_backend.load();
    return installed ? *installed : ThisSystem();
}

} // namespace

OSVERSIONINFOEXA VersionBackend::Describe() const {
    OSVERSIONINFOEXA info{};
    info.dwMajorVersion = 6;
    info.dwMinorVersion = 1;
    info.dwBuildNumber = 7600;
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    info.wProductType = VER_NT_WORKSTATION;
    return info;
}

VersionBackend* SetVersionBackend(VersionBackend* backend) {
    VersionBackend* previous = g_backend.exchange(backend);
    return previous ? previous : &ThisSystem();
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info)
        return FALSE;
    const DWORD size = info->dwOSVersionInfoSize;
    const bool extended = size == sizeof(OSVERSIONINFOEXA);
    if (size != sizeof(OSVERSIONINFOA) && !extended)
        return FALSE;
    const VersionBackend& backend = Backend();
    if (!backend.AcceptsRecord(extended))
        return FALSE;
    OSVERSIONINFOEXA described = backend.Describe();
    // The answer carries the caller's own size, and the text is terminated whatever the backend
    // left in it.
    described.dwOSVersionInfoSize = size;
    described.szCSDVersion[sizeof(described.szCSDVersion) - 1] = '\0';
    if (extended)
        *static_cast<OSVERSIONINFOEXA*>(info) = described;
    else
        *info = static_cast<const OSVERSIONINFOA&>(described);
    return TRUE;
}

DWORD GetVersion() {
    const OSVERSIONINFOEXA info = Backend().Describe();
    // Version 6.1 build 7600 (0x1DB0) packs to 0x1DB00106. The build keeps 15 bits, so it cannot
    // reach bit 31.
    DWORD packed = (info.dwMajorVersion & 0xFF) | (info.dwMinorVersion & 0xFF) << 8 |
                   (info.dwBuildNumber & 0x7FFF) << 16;
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT)
        packed |= 0x80000000u;
    return packed;
}
