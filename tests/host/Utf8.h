// Test sources are compiled for code page 936 text, so UTF-8 literals are spelled u8"..."
// and turned into plain bytes here.
#pragma once

#include <string>

inline std::string Utf8(const char8_t* text) {
    return std::string(reinterpret_cast<const char*>(text));
}
