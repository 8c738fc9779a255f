// A calendar time, formatted in local time with English day and month names whatever
// the user's locale, as the log and the report lines expect.
#pragma once

#include "CString.h"
#include "WinTypes.h"

#include <ctime>

class CTime {
public:
    explicit CTime(std::time_t time) : m_time(time) {}

    // Reads Clock::Now(), so a test clock reaches every time the program takes.
    static CTime GetCurrentTime();

    std::time_t GetTime() const { return m_time; }
    // strftime conversions under the C locale; an empty text when the time cannot be
    // converted to local time.
    CString Format(LPCSTR format) const;

private:
    std::time_t m_time;
};
