#include "IconvConverter.h"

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
