/*
 * Converts text between the terminal's encoding, code page 936 and UTF-8, with iconv doing the
 * table work. Input for the record is converted whole or refused. Text from the record is decoded
 * one character at a time instead, so that one bad byte costs only itself and the rest still
 * shows. Each decoded code point is then escaped or encoded as UTF-8.
 */
#include "TextCodec.h"

#include "platform/IconvConverter.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

namespace {

// nl_langinfo answers for the locale set by setlocale, so main must call that before any
// conversion.
std::string LocaleCodeset() {
    const char* codeset = ::nl_langinfo(CODESET);
    // The plain C locale says ASCII, but a terminal text there is in practice UTF-8.
    if (!codeset || !*codeset || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
        std::strcmp(codeset, "ASCII") == 0)
        return "UTF-8";
    return codeset;
}

// Each continuation byte carries six bits. U+4E2D falls in the three-byte range and becomes E4 B8
// AD.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendEscaped(std::string& out, std::uint32_t cp, TextCodec::Style style) {
    char buffer[16];
    if (cp == '\\' || cp == '"') {
        out += '\\';
        out += static_cast<char>(cp);
    } else if (cp < 0x20 || cp == 0x7F) {
        if (style == TextCodec::Style::Json)
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(cp));
        else
            std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(cp));
        out += buffer;
    } else {
        AppendUtf8(out, cp);
    }
}

} // namespace

bool TextCodec::ToCodePage936(const std::string& input, std::string& output, std::string& error) {
    std::string codeset = LocaleCodeset();
    IconvConverter cd("CP936", codeset.c_str());
    if (!cd.Valid()) {
        error = "cannot convert from " + codeset + " to code page 936";
        return false;
    }
    std::size_t taken = 0;
    if (!cd.ConvertAll(input.data(), input.size(), output, &taken)) {
        error = "the text is not valid " + codeset +
                " or holds a character that code page 936 cannot represent (byte " +
                std::to_string(taken) + "); use --raw to write bytes unchanged";
        return false;
    }
    return true;
}

std::string TextCodec::ToDisplay(const std::string& cp936, Style style) {
    std::string out;
    IconvConverter cd("UTF-32LE", "CP936");
    std::string in = cp936;
    std::size_t pos = 0;
    while (pos < in.size()) {
        // An output room of one code point makes iconv decode exactly one character.
        unsigned char unit[4];
        char* inPtr = in.data() + pos;
        std::size_t inLeft = in.size() - pos;
        char* outPtr = reinterpret_cast<char*>(unit);
        std::size_t outLeft = sizeof unit;
        // The return value is not needed: with more input waiting, iconv reports a full output
        // buffer even though the character was decoded. The pointers tell what happened. With no
        // valid converter nothing is consumed, and every byte ends up as hex, "A" as \x41.
        if (cd.Valid())
            ::iconv(cd.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
        std::size_t used = static_cast<std::size_t>(inPtr - (in.data() + pos));
        if (used > 0 && outLeft == 0) {
            std::uint32_t cp =
                unit[0] | unit[1] << 8 | unit[2] << 16 | static_cast<std::uint32_t>(unit[3]) << 24;
            AppendEscaped(out, cp, style);
            pos += used;
            continue;
        }
        if (cd.Valid())
            cd.Reset();
        char buffer[8];
        // In JSON the backslash itself is doubled, so a parser gives back the four characters \x81
        // for byte 0x81. Moving on by exactly one byte guarantees that the loop ends.
        std::snprintf(buffer, sizeof buffer, style == Style::Json ? "\\\\x%02x" : "\\x%02x",
                      static_cast<unsigned char>(in[pos]));
        out += buffer;
        ++pos;
    }
    return out;
}

std::string TextCodec::Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}
