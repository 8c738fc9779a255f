// A handled report as the history and the Statistics list show it: "[HH:MM:SS] killed : "
// and the address. The prefix never varies in length, so the address is found by position.
#pragma once

#include "platform/CString.h"

#include <cstddef>
#include <ctime>

// Bytes of a report line before the address: "[", HH:MM:SS, "] killed : ".
constexpr int ReportPrefixLength = 20;

class ReportLine {
public:
    // The line for `length` bytes of `text` handled at `when`, local time.
    static CString Format(std::time_t when, const char* text, std::size_t length);
    // The address a line names: everything past its prefix.
    static CString Address(const CString& line);
};
