// The browser-side end of the shared record: the same section and mutex the control centre
// opens, reached through the same kernel calls, with the lock results told apart.
#pragma once

#include "platform/WinTypes.h"

#include <string>

class PeerChannel {
public:
    enum class LockResult { Acquired, Abandoned, TimedOut, Failed };

    PeerChannel() = default;
    ~PeerChannel();
    PeerChannel(const PeerChannel&) = delete;
    PeerChannel& operator=(const PeerChannel&) = delete;

    // Opens or creates "Varnel" and "VarnelMutex". On failure `error` says why.
    bool Open(std::string& error);

    // Abandoned means the previous owner died holding it: the caller owns it now.
    LockResult Lock(DWORD milliseconds);
    void Unlock();

    // The 216 bytes of the record; valid after a successful Open.
    unsigned char* View() const { return m_view; }

private:
    HANDLE m_mutex = nullptr;
    HANDLE m_section = nullptr;
    unsigned char* m_view = nullptr;
};
