#include "CodePage936.h"

#include <cerrno>
#include <iconv.h>

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Converter() {
        if (Valid())
            ::iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    void Reset() { ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

    // Converts all of the input or nothing; false on any error.
    bool Whole(const char* in, std::size_t length, std::string& out) {
        Reset();
        char buffer[16];
        char* inPtr = const_cast<char*>(in);
        std::size_t inLeft = length;
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (::iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0 ||
            ::iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return false;
        out.assign(buffer, sizeof buffer - outLeft);
        return true;
    }

    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

bool CodePage936::EncodeCharacter(const char* utf8, std::size_t length, std::string& out) {
    // One character is at most four bytes of UTF-8 and two of code page 936.
    if (!utf8 || length == 0 || length > 4)
        return false;
    thread_local Converter cd("CP936", "UTF-8");
    if (!cd.Valid())
        return false;
    std::string encoded;
    if (!cd.Whole(utf8, length, encoded) || encoded.empty())
        return false;
    out = encoded;
    return true;
}

std::string CodePage936::ToUtf8(const std::string& cp936) {
    thread_local Converter cd("UTF-8", "CP936");
    std::string out;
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
        if (cd.Valid() && pos + 1 < cp936.size() && cd.Whole(cp936.data() + pos, 2, piece)) {
            out += piece;
            pos += 2;
        } else if (cd.Valid() && cd.Whole(cp936.data() + pos, 1, piece)) {
            out += piece; // the few single bytes above 0x7F the code page defines
            ++pos;
        } else {
            out += "\xEF\xBF\xBD";
            ++pos;
        }
    }
    return out;
}
