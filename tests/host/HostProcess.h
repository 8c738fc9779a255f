// The real velmora-host started by a test with pipes on all three standard descriptors, as
// a browser starts it, and the browser's framing of the messages both ways.
#pragma once

#include "support/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

class HostProcess : public ChildProcess {
public:
    // Chromium passes the caller's origin; the host must not care.
    explicit HostProcess(const std::string& program)
        : ChildProcess(program, {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"}, {},
                       PipedInput) {}

    bool Send(const std::string& json) {
        std::string frame(4, '\0');
        const std::uint32_t length = static_cast<std::uint32_t>(json.size());
        std::memcpy(frame.data(), &length, 4);
        return WriteInput(frame + json);
    }

    // The next message the host wrote, waiting at most `timeout`.
    std::optional<std::string> Receive(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::string& buffer = Output();
            if (buffer.size() >= 4) {
                std::uint32_t length = 0;
                std::memcpy(&length, buffer.data(), 4);
                if (buffer.size() >= 4 + std::size_t{length}) {
                    std::string message = buffer.substr(4, length);
                    buffer.erase(0, 4 + std::size_t{length});
                    return message;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadOutput(left))
                return std::nullopt;
        }
    }

    // Bytes the host wrote that did not make a whole message.
    const std::string& Leftover() { return Output(); }
};
