#include "CTime.h"

#include "Clock.h"

#include <cstdlib>
#include <locale.h>
#include <string>
#include <time.h>

namespace {

// Created once and kept for the life of the process: the C locale never changes.
locale_t ClassicLocale() {
    static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return classic;
}

// tzset() looks at the zone file on every call, a file-system call each time a report is
// logged. A change of TZ is taken at once; the zone file is looked at again at most once a
// second, which still follows a change of the system's zone.
void FollowZoneChanges() {
    thread_local std::string lastTz;
    thread_local bool lastTzSet = false;
    thread_local long lastCheck = -1;
    const char* tz = std::getenv("TZ");
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const bool tzChanged = (tz != nullptr) != lastTzSet || (tz && lastTz != tz);
    if (!tzChanged && now.tv_sec == lastCheck)
        return;
    ::tzset();
    lastTzSet = tz != nullptr;
    lastTz = tz ? tz : "";
    lastCheck = now.tv_sec;
}

} // namespace

CTime CTime::GetCurrentTime() {
    return CTime(Clock::Now());
}

CString CTime::Format(LPCSTR format) const {
    if (!format || !*format)
        return CString();
    // localtime_r alone may keep the zone it saw first.
    FollowZoneChanges();
    struct tm local;
    if (!::localtime_r(&m_time, &local))
        return CString();

    locale_t classic = ClassicLocale();
    std::string out(128, '\0');
    // A result of 0 means either an empty text or too small a buffer; grow a few times,
    // then take the text as empty.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::size_t written = classic
                                  ? ::strftime_l(out.data(), out.size(), format, &local, classic)
                                  : ::strftime(out.data(), out.size(), format, &local);
        if (written > 0) {
            out.resize(written);
            return CString(std::move(out));
        }
        out.assign(out.size() * 4, '\0');
    }
    return CString();
}
