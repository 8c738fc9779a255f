/*
 * Both directions use iconv through a descriptor that each thread opens once and reuses;
 * ConvertAll resets it before every conversion.
 */
#include "CodePage936.h"

#include "IconvConverter.h"

bool CodePage936::EncodeCharacter(const char* utf8, std::size_t length, std::string& out) {
    // One character is at most four bytes of UTF-8 and two of code page 936.
    if (!utf8 || length == 0 || length > 4)
        return false;
    thread_local IconvConverter cd("CP936", "UTF-8");
    if (!cd.Valid())
        return false;
    std::string encoded;
    if (!cd.ConvertAll(utf8, length, encoded) || encoded.empty())
        return false;
    out = encoded;
    return true;
}

std::string CodePage936::ToUtf8(const std::string& cp936) {
    thread_local IconvConverter cd("UTF-8", "CP936");
    std::string out;
    // A double-byte character commonly takes three bytes in UTF-8, hence half as much again.
    out.reserve(cp936.size() + cp936.size() / 2);
    std::size_t pos = 0;
    while (pos < cp936.size()) {
        const unsigned char c = static_cast<unsigned char>(cp936[pos]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++pos;
            continue;
        }
        std::string piece;
        // The pair is tried before the single byte; a last byte with no partner goes straight to
        // the single-byte attempt.
        if (cd.Valid() && pos + 1 < cp936.size() && cd.ConvertAll(cp936.data() + pos, 2, piece)) {
            out += piece;
            pos += 2;
        } else if (cd.Valid() && cd.ConvertAll(cp936.data() + pos, 1, piece)) {
            out += piece; // the few single bytes above 0x7F the code page defines
            ++pos;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is given up, so an ASCII byte after a broken lead byte is still
            // decoded in the next round.
            ++pos;
        }
    }
    return out;
}
