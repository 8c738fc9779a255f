// The browser-side end of the shared record: the same section and mutex the control centre
// opens, through the same opener and the same guarded accesses, with the lock results told
// apart. A record file that another process cuts short fails the access that meets it; the
// peer goes on.
#pragma once

#include "CSharedBlock.h"

#include <cstddef>
#include <string>

class PeerChannel {
public:
    enum class LockResult { Acquired, Abandoned, TimedOut, Failed };

    // Opens or creates "Varnel" and "VarnelMutex". On failure `error` says why.
    bool Open(std::string& error);

    // Abandoned means the previous owner died holding it: the caller owns it now.
    LockResult Lock(DWORD milliseconds);
    void Unlock();

    // Guarded copies between the record and the caller's memory, `count` bytes at `offset`;
    // false when the channel is not open, the range leaves the record or its file was cut
    // short (see CSharedBlock).
    bool Read(std::size_t offset, void* target, std::size_t count) const;
    bool Write(std::size_t offset, const void* source, std::size_t count);

private:
    CSharedBlock m_block;
};
