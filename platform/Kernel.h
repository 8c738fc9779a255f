// Kernel calls of the layer: named sections and mutexes, waits, module path, sleeping.
// Named objects are files in the per-user runtime directory, so any process of the same
// user that knows the name reaches the same object.
#pragma once

#include "WinTypes.h"

#include <cstddef>

constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0xF001F;

constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_NOT_OWNER = 288;

// Named mutexes only, never owned at creation: a null name or initialOwner TRUE is refused.
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);
HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD maxSizeHigh,
                          DWORD maxSizeLow, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                     std::size_t bytes);
BOOL UnmapViewOfFile(LPCVOID view);
// Once the session's end is noted (SessionEnd), a wait that finds the mutex taken gives up
// after a short try: WAIT_FAILED with ERROR_SHUTDOWN_IN_PROGRESS, the mutex not owned.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL ReleaseMutex(HANDLE handle);
BOOL CloseHandle(HANDLE handle);

// Thread-local, as on Windows. Calls that open an existing named object set
// ERROR_ALREADY_EXISTS; calls that create one set 0.
DWORD GetLastError();

// Path of the running executable. When it does not fit, the first size-1 characters and a
// terminating zero are stored, `size` is returned and the last error is
// ERROR_INSUFFICIENT_BUFFER. The layer has a single module, so `module` is not looked at.
DWORD GetModuleFileNameA(HINSTANCE module, LPSTR buffer, DWORD size);

void Sleep(DWORD milliseconds);
