/*
 * Collects the stream's bytes in one buffer and cuts whole messages off its front. A chunk given
 * to Feed may hold part of a message or several, so Next is to be called until it stops returning
 * Frame.
 */
#include "FrameReader.h"

#include <cstring>

void FrameReader::Feed(const char* bytes, std::size_t count) {
    // Drop what has been handed out before growing, so the buffer stays about one message.
    if (m_offset > 0) {
        m_buffer.erase(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes, count);
}

std::uint32_t FrameReader::AnnouncedLength() const {
    if (m_buffer.size() - m_offset < sizeof(std::uint32_t))
        return 0;
    std::uint32_t length = 0;
    // Copied bytewise, because the header may start at an unaligned address.
    std::memcpy(&length, m_buffer.data() + m_offset, sizeof length);
    return length;
}

FrameReader::Result FrameReader::Next(std::string& payload) {
    const std::size_t available = m_buffer.size() - m_offset;
    if (available < sizeof(std::uint32_t))
        return Result::NeedMore;
    const std::uint32_t length = AnnouncedLength();
    if (length > MaxLength)
        return Result::TooLong;
    // Nothing is consumed while waiting. With 10 bytes available a length of 6 is whole, a length
    // of 7 is not.
    if (available - sizeof(std::uint32_t) < length)
        return Result::NeedMore;
    payload.assign(m_buffer, m_offset + sizeof(std::uint32_t), length);
    m_offset += sizeof(std::uint32_t) + length;
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    return Result::Frame;
}
