#include "RecordLink.h"

#include "channel/ControlBlock.h"
#include "channel/ControlBlockReader.h"

#include <cstddef>

namespace {

// Unlocks the channel on every way out of a scope that locked it.
class Held {
public:
    explicit Held(PeerChannel& channel) : m_channel(channel) {}
    ~Held() { m_channel.Unlock(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    PeerChannel& m_channel;
};

} // namespace

bool RecordLink::Open(std::string& error) {
    if (m_channel)
        return true;
    // A failed attempt is thrown away whole, so retrying never piles up half-open handles.
    auto channel = std::make_unique<PeerChannel>();
    if (!channel->Open(error))
        return false;
    m_channel = std::move(channel);
    return true;
}

bool RecordLink::Lock(unsigned lockWaitMs) {
    switch (m_channel->Lock(lockWaitMs)) {
    case PeerChannel::LockResult::Acquired:
    case PeerChannel::LockResult::Abandoned: // ours now, made consistent by the layer
        return true;
    default:
        return false;
    }
}

RecordLink::Put RecordLink::TryPut(const std::string& text, unsigned lockWaitMs) {
    if (!m_channel || text.empty() || text.size() >= ReportTextSize)
        return Put::Unavailable;
    if (!Lock(lockWaitMs))
        return Put::Busy;
    Held held(*m_channel);
    // A record file cut short fails these accesses; the report waits for the next try.
    char first = 0;
    if (!m_channel->Read(0, &first, 1) || first != 0)
        return Put::Busy;
    std::string field = text;
    field.resize(ReportTextSize, '\0');
    return m_channel->Write(0, field.data(), field.size()) ? Put::Written : Put::Busy;
}

bool RecordLink::Look(Published& published, unsigned lockWaitMs) {
    if (!m_channel || !Lock(lockWaitMs))
        return false;
    Held held(*m_channel);
    unsigned char bytes[ControlBlockReader::RecordSize];
    ControlBlockReader::Fields fields;
    if (!m_channel->Read(0, bytes, sizeof bytes) ||
        !ControlBlockReader::Read(bytes, sizeof bytes, fields))
        return false;
    published.disabled = fields.disabled;
    published.hotkeyIndex = fields.hotkeyIndex;
    published.listReloaded = fields.listReloaded == 1;
    if (published.listReloaded) {
        const unsigned char taken = 0;
        m_channel->Write(offsetof(ControlBlock, listReloaded), &taken, 1);
    }
    return true;
}
