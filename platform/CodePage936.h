// Text conversion between UTF-8 and code page 936 for code that works without Qt.
#pragma once

#include <cstddef>
#include <string>

class CodePage936 {
public:
    // Encodes the one character whose UTF-8 bytes are given. False, with `out` untouched,
    // when the bytes are not one valid character or code page 936 has no form for it.
    static bool EncodeCharacter(const char* utf8, std::size_t length, std::string& out);

    // Decodes code page 936 text; a byte that does not start a valid character becomes
    // U+FFFD, so nothing that follows it is lost.
    static std::string ToUtf8(const std::string& cp936);
};
