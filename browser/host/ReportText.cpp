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

char32_t CodePoint(const std::string& character) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
    switch (character.size()) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
    case 3:
        return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    default:
        return (byte(0) & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 |
               (byte(3) & 0x3Fu);
    }
}

// Controls, blanks and formatting characters: shown as themselves they would be invisible,
// look like something else, or turn the text around them.
bool IsHidden(char32_t c) {
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x34F || c == 0x61C ||
           c == 0x115F || c == 0x1160 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

// Letters, digits and "-._~" mean the same escaped or not; every other ASCII character's
// escape means something the character itself would not (a "/" that is no path step).
bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The code page's bytes for one whole non-ASCII UTF-8 character, when it may be shown as
// itself: visible and in the code page.
bool ShownAs(const std::string& character, std::string& cp936) {
    return !IsHidden(CodePoint(character)) &&
           CodePage936::EncodeCharacter(character.data(), character.size(), cp936);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte the escape "%XX" at `pos` stands for, or -1 when none starts there.
int EscapedByte(const std::string& text, std::size_t pos) {
    if (pos + 3 > text.size() || text[pos] != '%')
        return -1;
    const int high = HexDigit(text[pos + 1]);
    const int low = HexDigit(text[pos + 2]);
    return high < 0 || low < 0 ? -1 : high << 4 | low;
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

// The escapes that start at `pos` (there is one there) taken as one piece: as many as the
// character their first byte begins needs. `consumed` is the input they span.
std::string FromEscapes(const std::string& utf8, std::size_t pos, std::size_t& consumed) {
    std::string bytes(1, static_cast<char>(EscapedByte(utf8, pos)));
    std::size_t next = pos + 3;
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    for (int byte; bytes.size() < wanted && (byte = EscapedByte(utf8, next)) >= 0; next += 3)
        bytes += static_cast<char>(byte);

    consumed = 3;
    if (CharacterLength(bytes, 0) != bytes.size())
        return utf8.substr(pos, 3); // not a character: this escape stays, alone
    consumed = next - pos;
    std::string shown;
    if (bytes.size() == 1 ? IsUnreserved(bytes[0]) : ShownAs(bytes, shown))
        return bytes.size() == 1 ? bytes : shown;
    return utf8.substr(pos, consumed);
}

// The character (or stray byte) that starts at `pos`, unescaped in the input.
std::string FromCharacter(const std::string& utf8, std::size_t pos, std::size_t& consumed) {
    std::string piece;
    consumed = CharacterLength(utf8, pos);
    if (consumed == 0) {
        consumed = 1; // a stray byte stands for itself, escaped
        AppendEscaped(piece, utf8.data() + pos, 1);
    } else if (consumed == 1) {
        const unsigned char c = static_cast<unsigned char>(utf8[pos]);
        if (c < 0x20 || c == 0x7F)
            AppendEscaped(piece, utf8.data() + pos, 1);
        else
            piece = static_cast<char>(c);
    } else if (!ShownAs(utf8.substr(pos, consumed), piece)) {
        AppendEscaped(piece, utf8.data() + pos, consumed);
    }
    return piece;
}

} // namespace

std::string ReportText::FromUtf8(const std::string& utf8) {
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t consumed = 0;
        const std::string piece = EscapedByte(utf8, pos) >= 0 ? FromEscapes(utf8, pos, consumed)
                                                              : FromCharacter(utf8, pos, consumed);
        if (out.size() + piece.size() > MaxBytes)
            break;
        out += piece;
        pos += consumed;
    }
    return out;
}
