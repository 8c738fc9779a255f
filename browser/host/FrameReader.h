// Cuts the browser's native-messaging stream into messages: each one is a 32-bit length in
// the machine's byte order followed by that many bytes of UTF-8 JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FrameReader {
public:
    // The most a message may hold, in either direction.
    static constexpr std::uint32_t MaxLength = 1024 * 1024;

    enum class Result { Frame, NeedMore, TooLong };

    void Feed(const char* bytes, std::size_t count);

    // The next whole message in `payload`; NeedMore when it has not all arrived; TooLong as
    // soon as a length above MaxLength is seen (its bytes are never waited for). After
    // TooLong the stream cannot be followed any more.
    Result Next(std::string& payload);

    // True when bytes of an unfinished message are waiting: at the end of the input that
    // message was cut short.
    bool HasPartial() const { return m_buffer.size() > m_offset; }

    // The length the unfinished message announced, or 0 while its header is incomplete.
    std::uint32_t AnnouncedLength() const;

private:
    std::string m_buffer;
    std::size_t m_offset = 0; // start of the first unread byte in m_buffer
};
