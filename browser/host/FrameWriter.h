// Messages to the browser: the same framing as the input, and nothing else ever goes to
// standard output.
#pragma once

#include <string>

class FrameWriter {
public:
    // The length prefix and the payload. False, with `frame` untouched, for a payload
    // above the limit the browser accepts.
    static bool Encode(const std::string& payload, std::string& frame);

    // Encodes and writes the whole frame to `fd`. False when the payload is too long or
    // the browser has stopped reading.
    static bool Write(int fd, const std::string& payload);
};
