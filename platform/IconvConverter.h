// One iconv conversion descriptor, closed with its owner.
#pragma once

#include <cstddef>
#include <iconv.h>
#include <string>

class IconvConverter {
public:
    IconvConverter(const char* to, const char* from);
    ~IconvConverter();
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // False when iconv knows no conversion between the two encodings.
    bool Valid() const;
    iconv_t Get() const { return m_cd; }
    // Back to the initial shift state, so that a failed conversion leaves nothing behind.
    void Reset();

    // Converts as much as it can, appending to `out` and moving `in` and `left` past what was
    // taken. False when it stops at a sequence that has no conversion or that the input ends
    // inside of: `in` then points at it.
    bool Convert(const char*& in, std::size_t& left, std::string& out);
    // All `length` bytes from the initial state, or nothing: on failure `out` is untouched and
    // `taken`, when given, says how many bytes converted before the one that did not.
    bool ConvertAll(const char* in, std::size_t length, std::string& out,
                    std::size_t* taken = nullptr);

private:
    iconv_t m_cd;
};
