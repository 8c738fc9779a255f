// An address from the browser made into the text of a report, as the browsers' own address
// bars show it: code page 936, escapes turned back into the characters they stand for where
// that is safe and the code page has them, and short enough for the record's field.
#pragma once

#include <cstddef>
#include <string>

class ReportText {
public:
    // The field holds 199 bytes and the zero that ends them.
    static constexpr std::size_t MaxBytes = 199;

    // The browser hands addresses over percent-escaped (a path "/%E4%B8%AD" for "/中").
    // Escapes of one UTF-8 character that code page 936 holds become that character: its one
    // or two bytes, or the ASCII letter, digit, "-", ".", "_" or "~". Escapes stay as they
    // are for everything else: the reserved characters and "%" (their escapes mean something
    // other than the characters), controls, blanks and invisible formatting characters
    // (which a reader could not see or would misread), sequences that are not UTF-8, and
    // characters outside the code page. Characters given unescaped that the code page has
    // become its bytes; the others, control characters (a zero would end the text early, a
    // line break would split a log line) and bytes that are not UTF-8 become %XX for each
    // of their UTF-8 bytes. The text is cut after the last whole piece that fits in
    // MaxBytes: never inside a character, a two-byte character or an escape, nor between
    // the escapes of one character.
    static std::string FromUtf8(const std::string& utf8);
};
