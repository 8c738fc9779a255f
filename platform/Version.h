// The system version query. On Linux the layer reports the NT family, version 6.1, so that
// code choosing between the platform's families takes the modern road.
#pragma once

#include "WinTypes.h"

// The families older than NT are what tests make a VersionBackend stand for.
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

// The extended record: the basic one and the service pack, suite and product type.
struct OSVERSIONINFOEXA : OSVERSIONINFOA {
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

// Fills the record whose size the caller put in dwOSVersionInfoSize: sizeof(OSVERSIONINFOA)
// or sizeof(OSVERSIONINFOEXA). Any other size, or a system that predates the extended
// record when that is asked for, gives FALSE and leaves the record as it was.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// The version packed in one number: major version in the low byte, minor in the next,
// build number in the high word; bit 31 is set outside the NT family.
DWORD GetVersion();

// Where the answers come from. The base class describes this system; a test derives from
// it to stand for another family or version.
class VersionBackend {
public:
    virtual ~VersionBackend() = default;
    // The system as the extended record describes it; the size field is not looked at.
    virtual OSVERSIONINFOEXA Describe() const;
    // Whether the system answers a query with this record; systems older than the
    // extended record refuse it and answer the basic one only.
    virtual bool AcceptsRecord(bool /*extended*/) const { return true; }
};

// Installs the backend that serves the calls above (nullptr: this system) and returns the one
// installed before, so a test can put it back.
VersionBackend* SetVersionBackend(VersionBackend* backend);
