#include "ReportText.h"

#include "platform/CodePage936.h"

namespace {

// Bytes of the UTF-8 character that starts at `pos`, or 0 when no valid one starts there.
std::size_t CharacterLength(const std::string& text, std::size_t pos) {
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points above U+10FFFF are not characters.
    const unsigned char second = static_cast<unsigned char>(text[pos + 1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

void AppendEscaped(std::string& out, const char* bytes, std::size_t count) {
    static const char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
}

} // namespace

std::string ReportText::FromUtf8(const std::string& utf8) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::string piece;
        std::size_t length = CharacterLength(utf8, pos);
        if (length == 0) {
            length = 1; // a stray byte stands for itself, escaped
            AppendEscaped(piece, utf8.data() + pos, 1);
        } else if (length == 1) {
            const unsigned char c = static_cast<unsigned char>(utf8[pos]);
            if (c < 0x20 || c == 0x7F)
                AppendEscaped(piece, utf8.data() + pos, 1);
            else
                piece = static_cast<char>(c);
        } else if (!CodePage936::EncodeCharacter(utf8.data() + pos, length, piece)) {
            AppendEscaped(piece, utf8.data() + pos, length);
        }
        if (out.size() + piece.size() > MaxBytes)
            break;
        out += piece;
        pos += length;
    }
    return out;
}
