// The host's use of the shared record: reports into the text field by the report protocol,
// and a look at the settings Velmora publishes, each under the mutex.
#pragma once

#include "channel/PeerChannel.h"

#include <cstdint>
#include <memory>
#include <string>

class RecordLink {
public:
    enum class Put { Written, Busy, Unavailable };

    struct Published {
        std::int32_t disabled = 0;
        std::int32_t hotkeyIndex = 0;
        bool listReloaded = false; // byte 212 was 1 (and has been acknowledged)
    };

    // Opens or creates the record and its mutex. False, with `error` set, when they cannot
    // be had; the caller may try again later.
    bool Open(std::string& error);
    bool IsOpen() const { return m_channel != nullptr; }

    // Writes `text` (1 to 199 bytes) when the field is empty: Busy while a report is
    // still waiting there or the mutex could not be had within `lockWaitMs`.
    Put TryPut(const std::string& text, unsigned lockWaitMs);

    // Copies the published fields. When byte 212 is 1 it is set back to 0 in the same hold
    // of the mutex, which is how a peer says it has taken the new list. False when the
    // mutex could not be had within `lockWaitMs`.
    bool Look(Published& published, unsigned lockWaitMs);

private:
    bool Lock(unsigned lockWaitMs);

    std::unique_ptr<PeerChannel> m_channel; // set once open
};
