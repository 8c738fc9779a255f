// Holds the shared record's mutex for one scope, on every way out of it.
#pragma once

#include "CSharedBlock.h"

#include "platform/WinTypes.h"

class SharedLock {
public:
    // Waits without limit; an abandoned mutex is taken over like a normal handover.
    explicit SharedLock(CSharedBlock& block) : m_block(block) { m_block.Lock(INFINITE); }
    ~SharedLock() { m_block.Unlock(); }

    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    CSharedBlock& m_block;
};
