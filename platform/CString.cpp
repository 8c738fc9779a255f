/*
 * Substrings, searches and printf-style formatting by byte position; nothing here looks at
 * character boundaries, so a cut can split a double-byte character.
 */
#include "CString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

CString CString::Mid(int first) const {
    if (first < 0)
        first = 0;
    if (first >= GetLength())
        return {};
    return CString(m_data.substr(static_cast<std::size_t>(first)));
}

CString CString::Left(int count) const {
    if (count <= 0)
        return {};
    return CString(m_data.substr(0, static_cast<std::size_t>(count)));
}

int CString::Find(char ch, int start) const {
    // A start equal to the length is accepted and finds nothing.
    if (start < 0 || start > GetLength())
        return -1;
    auto at = m_data.find(ch, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    auto at = m_data.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

void CString::Format(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures; it uses up its argument list, hence the copy.
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        m_data.clear();
    } else {
        // One byte more for the terminator, cut off again below: "%d" with 123 needs 3, so 4 are
        // allocated and 3 kept. Building apart from m_data lets an argument point into this
        // string's old text.
        std::string out(static_cast<std::size_t>(needed) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<std::size_t>(needed));
        m_data = std::move(out);
    }
    va_end(args);
}
