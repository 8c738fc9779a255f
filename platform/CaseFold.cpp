/*
 * Lowercases a copy byte by byte, stepping over double-byte pairs, and compares two texts by their
 * folded copies.
 */
#include "CaseFold.h"

namespace {

bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

} // namespace

std::string CaseFold::Fold(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsLeadByte(c)) {
            ++i; // the trail byte belongs to the character, whatever it looks like
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool CaseFold::Equal(std::string_view a, std::string_view b) {
    // Folding keeps the length, so texts of different sizes differ without being copied.
    return a.size() == b.size() && Fold(a) == Fold(b);
}
