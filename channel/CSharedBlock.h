// The named section that holds the ControlBlock, and the named mutex that guards it.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

class CSharedBlock {
public:
    CSharedBlock();
    ~CSharedBlock();

    CSharedBlock(const CSharedBlock&) = delete;
    CSharedBlock& operator=(const CSharedBlock&) = delete;

    // Creates or opens the section `name` and its mutex `name` + "Mutex" and maps `size`
    // bytes of it. An existing section is opened unchanged. False, with nothing mapped, when
    // the name is too long, the mutex or the section cannot be had, or the view cannot be
    // mapped (an existing section smaller than `size`); for a mutex or section the kernel
    // layer refused, GetLastError tells why.
    bool Create(LPCSTR name, DWORD size);

    // True only when the mutex was handed over normally. False for a time-out, a failed
    // wait, or a mutex abandoned by an owner that died; in that last case the caller owns
    // it now and must Unlock as usual.
    bool Lock(DWORD timeout);
    // Waits until the caller owns the mutex, handed over normally or taken over from an
    // owner that died. False when the wait timed out, failed, or was given up because the
    // session is ending; the caller then does not own it and must not Unlock.
    bool Acquire(DWORD timeout = INFINITE);
    // The wait's own outcome: WAIT_OBJECT_0, WAIT_ABANDONED (owned now), WAIT_TIMEOUT or
    // WAIT_FAILED, for a caller that tells them apart.
    DWORD Wait(DWORD timeout);
    void Unlock();

    // The mapped view, or nullptr when none is mapped.
    LPVOID GetView() const;

    // Copies between the mapped view and the caller's memory, `count` bytes at `offset`.
    // False, with the caller's side or the view left as far as it was reached, when nothing
    // is mapped, the range leaves the view, or another process cut the file behind the view
    // short. Every access of the program goes through these, so such a file costs that
    // step only.
    bool ReadView(std::size_t offset, void* target, std::size_t count) const;
    bool WriteView(std::size_t offset, const void* source, std::size_t count);
    bool FillView(std::size_t offset, unsigned char value, std::size_t count);

    // Mutex name = section name + "Mutex", and both need their zero in 256 bytes.
    static constexpr int MaxNameLength = 250;

private:
    void Release();

    HANDLE m_hSection;
    DWORD m_size;
    bool m_mapped;
    char m_mutexName[256];
    HANDLE m_hMutex;
    char m_sectionName[256];
    LPVOID m_pView;
};
