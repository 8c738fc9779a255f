/*
 * Decodes a copied record into Fields at the offsets ControlBlock fixes, building integers from
 * single bytes so the buffer needs no alignment. Values are passed on as found, with no range
 * check.
 */
#include "ControlBlockReader.h"

#include "ControlBlock.h"

#include <cstring>

namespace {

std::int32_t LittleEndian32(const unsigned char* p) {
    // Widening before the shift keeps a high top byte out of int's sign bit. Bytes 1, 2, 0, 0 give
    // 1 + 512 = 513.
    std::uint32_t value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                          static_cast<std::uint32_t>(p[2]) << 16 |
                          static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::int32_t>(value);
}

} // namespace

bool ControlBlockReader::Read(const void* bytes, std::size_t length, Fields& fields) {
    static_assert(RecordSize == sizeof(ControlBlock));
    if (!bytes || length < RecordSize)
        return false;
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The search stops at 200 bytes, so a text without a zero is taken whole and never runs into
    // disabled.
    const void* end = std::memchr(p, 0, ReportTextSize);
    std::size_t textLength =
        end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - p) : ReportTextSize;
    fields.reportText.assign(reinterpret_cast<const char*>(p), textLength);
    fields.disabled = LittleEndian32(p + offsetof(ControlBlock, disabled));
    fields.startWithIE = LittleEndian32(p + offsetof(ControlBlock, startWithIE));
    fields.hotkeyIndex = LittleEndian32(p + offsetof(ControlBlock, hotkeyIndex));
    fields.listReloaded = p[offsetof(ControlBlock, listReloaded)];
    for (std::size_t i = 0; i < 3; ++i)
        fields.padding[i] = p[offsetof(ControlBlock, padding) + i];
    return true;
}
