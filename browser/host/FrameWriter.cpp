/*
 * Puts the payload's length in front of it as four bytes and writes both as one block.
 */
#include "FrameWriter.h"

#include "FrameReader.h"

#include "platform/PipeIo.h"

#include <cstdint>
#include <cstring>

bool FrameWriter::Encode(const std::string& payload, std::string& frame) {
    if (payload.size() > FrameReader::MaxLength)
        return false;
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    std::string out(sizeof length, '\0');
    std::memcpy(out.data(), &length, sizeof length);
    out += payload;
    frame = std::move(out);
    return true;
}

bool FrameWriter::Write(int fd, const std::string& payload) {
    std::string frame;
    // A payload that Encode refuses writes nothing at all, so the stream stays in step for the
    // next message.
    return Encode(payload, frame) && PipeIo::WriteAll(fd, frame);
}
