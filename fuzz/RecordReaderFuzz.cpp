// Feeds arbitrary bytes to the shared-record reader, in a buffer of exactly the given size
// so that any read past the end is caught, and checks what it reports.
#include "channel/ControlBlockReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> exact(data, data + size);
    ControlBlockReader::Fields fields;
    const bool read = ControlBlockReader::Read(exact.data(), exact.size(), fields);
    if (read != (size >= ControlBlockReader::RecordSize))
        std::abort();
    if (!read)
        return 0;
    // The text stops at the first zero byte and never reaches past byte 199.
    if (fields.reportText.size() > 200)
        std::abort();
    if (std::memcmp(fields.reportText.data(), data, fields.reportText.size()) != 0)
        std::abort();
    if (fields.reportText.size() < 200 && data[fields.reportText.size()] != 0)
        std::abort();
    if (std::memchr(fields.reportText.data(), 0, fields.reportText.size()))
        std::abort();
    std::int32_t disabled;
    std::memcpy(&disabled, data + 200, sizeof disabled);
    if (fields.disabled != disabled || fields.listReloaded != data[212])
        std::abort();
    return 0;
}
