// One iconv conversion descriptor, closed with its owner.
#pragma once

#include <iconv.h>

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

private:
    iconv_t m_cd;
};
