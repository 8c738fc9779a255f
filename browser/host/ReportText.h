// An address from the browser made into the text of a report: code page 936, what the code
// page lacks percent-encoded as in an address, and short enough for the record's field.
#pragma once

#include <cstddef>
#include <string>

class ReportText {
public:
    // The field holds 199 bytes and the zero that ends them.
    static constexpr std::size_t MaxBytes = 199;

    // Characters code page 936 has become its one or two bytes. The others, control
    // characters (a zero would end the text early, a line break would split a log line)
    // and bytes that are not UTF-8 become %XX for each of their UTF-8 bytes. The text is
    // cut after the last whole character that fits in MaxBytes: never inside a two-byte
    // character, nor between the escapes of one character.
    static std::string FromUtf8(const std::string& utf8);
};
