/*
 * Wraps a descriptor whose shift state lasts between calls. Convert continues from that state and
 * keeps partial output, while ConvertAll resets first, converts into a local string and hands it
 * over only when everything succeeded. Both need a valid descriptor, which ConvertAll checks
 * itself and Convert leaves to its caller.
 */
#include "IconvConverter.h"

#include <cerrno>

IconvConverter::IconvConverter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}

IconvConverter::~IconvConverter() {
    if (Valid())
        ::iconv_close(m_cd);
}

bool IconvConverter::Valid() const {
    return m_cd != reinterpret_cast<iconv_t>(-1);
}

void IconvConverter::Reset() {
    if (Valid())
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
}

bool IconvConverter::Convert(const char*& in, std::size_t& left, std::string& out) {
    char buffer[1024];
    while (left > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        char* inPtr = const_cast<char*>(in);
        const std::size_t rc = ::iconv(m_cd, &inPtr, &left, &outPtr, &outLeft);
        // Saved at once, since the append below may change errno.
        const int error = errno;
        out.append(buffer, sizeof buffer - outLeft);
        in = inPtr;
        // E2BIG only means the local buffer filled up; its content is already appended, and the
        // loop goes on with the remaining input.
        if (rc == static_cast<std::size_t>(-1) && error != E2BIG)
            return false; // EILSEQ or EINVAL
    }
    return true;
}

bool IconvConverter::ConvertAll(const char* in, std::size_t length, std::string& out,
                                std::size_t* taken) {
    if (!Valid())
        return false;
    Reset();
    std::string converted;
    std::size_t left = length;
    const bool whole = Convert(in, left, converted);
    // Set before the failure return: if 5 bytes stop at index 3, left is 2 and taken becomes 3.
    if (taken)
        *taken = length - left;
    if (!whole)
        return false;
    // The closing shift sequence, for encodings that have one.
    char buffer[16];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    if (::iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return false;
    converted.append(buffer, sizeof buffer - outLeft);
    out = std::move(converted);
    return true;
}
