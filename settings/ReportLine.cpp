/*
 * Joins a report's time and address into one line and cuts the address back out.
 */
#include "ReportLine.h"

#include "platform/CTime.h"

CString ReportLine::Format(std::time_t when, const char* text, std::size_t length) {
    CString line = "[";
    line += CTime(when).Format("%H:%M:%S");
    // With these 11 bytes the prefix is 1 + 8 + 11 = 20, which Address skips.
    line += "] killed : ";
    line += CString(text, static_cast<int>(length));
    return line;
}

CString ReportLine::Address(const CString& line) {
    return line.Mid(ReportPrefixLength);
}
