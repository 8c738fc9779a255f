// The record shared with the browser-side component. A wire format: every offset and
// width is fixed, little-endian, no header and no version.
#pragma once

#include "platform/WinTypes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct ControlBlock {
    char reportText[200];     // address of the last blocked window, CP936, zero-ended; "" = none
    std::int32_t disabled;    // 0 blocking on, 1 blocking off
    std::int32_t startWithIE; // 1 = start this program with the browser
    std::int32_t hotkeyIndex; // 0 CTRL, 1 SHIFT, 2 ALT, 3 none
    BYTE listReloaded;        // 1 = the allowed-address list was just re-read
    BYTE padding[3];          // no field; passed on as the section holds it
};

constexpr std::size_t ReportTextSize = sizeof(ControlBlock::reportText);

// The record's section and, for every opener, its mutex: the section's name + "Mutex".
constexpr char RecordName[] = "Varnel";
constexpr char RecordMutexName[] = "VarnelMutex";

static_assert(std::endian::native == std::endian::little, "the record is little-endian");
static_assert(std::is_standard_layout_v<ControlBlock> &&
              std::is_trivially_copyable_v<ControlBlock>);
static_assert(sizeof(ControlBlock) == 216);
static_assert(offsetof(ControlBlock, reportText) == 0);
static_assert(ReportTextSize == 200);
static_assert(offsetof(ControlBlock, disabled) == 200);
static_assert(offsetof(ControlBlock, startWithIE) == 204);
static_assert(offsetof(ControlBlock, hotkeyIndex) == 208);
static_assert(offsetof(ControlBlock, listReloaded) == 212);
static_assert(sizeof(ControlBlock::listReloaded) == 1);
static_assert(offsetof(ControlBlock, padding) == 213);
