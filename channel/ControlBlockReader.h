// Reads a raw record taken from outside (a section, a file, a fuzzer) into its fields
// without trusting it: the text ends at the first zero byte and never goes past offset 199.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ControlBlockReader {
public:
    struct Fields {
        std::string reportText; // raw CP936 bytes, without the zero
        std::int32_t disabled = 0;
        std::int32_t startWithIE = 0;
        std::int32_t hotkeyIndex = 0;
        std::uint8_t listReloaded = 0;
        std::uint8_t padding[3] = {0, 0, 0};
    };

    static constexpr std::size_t RecordSize = 216;

    // False when fewer than RecordSize bytes are given; bytes past it are ignored.
    static bool Read(const void* bytes, std::size_t length, Fields& fields);
};
