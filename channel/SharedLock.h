// Holds the shared record's mutex for one scope, on every way out of it.
#pragma once

#include "CSharedBlock.h"

class SharedLock {
public:
    // Waits without limit; an abandoned mutex is taken over like a normal handover. The
    // wait is given up only when the session is ending: Owned() then tells the caller to
    // leave the record alone.
    explicit SharedLock(CSharedBlock& block) : m_block(block), m_owned(block.Acquire()) {}
    ~SharedLock() {
        if (m_owned)
            m_block.Unlock();
    }

    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

    bool Owned() const { return m_owned; }

private:
    CSharedBlock& m_block;
    bool m_owned;
};
