// 8-bit text in code page 936, counted in bytes, as the design counts it.
#pragma once

#include "WinTypes.h"

#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(LPCSTR text) : m_data(text ? text : "") {}
    CString(LPCSTR text, int length) : m_data(text, static_cast<std::size_t>(length)) {}
    CString(std::string text) : m_data(std::move(text)) {}
    CString(std::string_view text) : m_data(text) {}

    int GetLength() const { return static_cast<int>(m_data.size()); }
    bool IsEmpty() const { return m_data.empty(); }
    void Empty() { m_data.clear(); }
    LPCSTR GetString() const { return m_data.c_str(); }
    operator LPCSTR() const { return m_data.c_str(); }

    // Substrings clamp like the framework's: an index past the end gives an empty text.
    CString Mid(int first) const;
    CString Left(int count) const;
    int Find(char ch, int start = 0) const;
    int ReverseFind(char ch) const;

    void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    // Loads a text of the string table; defined by the window layer, which holds the resources.
    BOOL LoadString(UINT id);

    CString& operator+=(const CString& other) {
        m_data += other.m_data;
        return *this;
    }
    CString& operator+=(LPCSTR other) {
        m_data += other ? other : "";
        return *this;
    }
    CString& operator+=(char ch) {
        m_data += ch;
        return *this;
    }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend CString operator+(CString a, LPCSTR b) { return a += b; }
    friend CString operator+(LPCSTR a, const CString& b) { return CString(a) += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_data == b.m_data; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.m_data == (b ? b : ""); }

    const std::string& str() const { return m_data; }

private:
    std::string m_data;
};
