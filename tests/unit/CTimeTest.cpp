/*
 * Checks that CTime formats dates in English and in local time whatever the process locale, and
 * that the current time can be replaced. The fixture saves the locale and sets the zone to UTC
 * before a test, then restores the locale afterwards. Table rows first switch the process to a
 * German or French locale compiled on demand, prove that the switch took effect, and only then
 * format. The clock test nests two replacements and checks that each one ends with its scope.
 */
#include "platform/CTime.h"
#include "platform/Clock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

// Takes the year and month as people write them, while struct tm counts from 1900 and from 0.
// timegm ignores TZ, so the table rows below can be computed before SetUp has set the zone.
std::time_t Utc(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return ::timegm(&t);
}

class CTimeFormat : public ::testing::Test {
protected:
    // A locale whose day and month names differ from English, compiled into a private folder
    // (LOCPATH) so the test does not depend on what the machine has generated. Compiled on
    // first use only (a second or so each), once per test process.
    static bool BuildLocale(const std::string& name) {
        if (s_localeDir.empty()) {
            std::string base =
                (std::filesystem::temp_directory_path() / "velmora-loc-XXXXXX").string();
            // mkdtemp writes the final name over the X's in place, so it needs a writable buffer.
            // s_localeDir is set only after success, and a later call can try again.
            if (!::mkdtemp(base.data()))
                return false;
            s_localeDir = base;
        }
        std::string target = s_localeDir + "/" + name;
        if (std::filesystem::exists(target))
            return true;
        // localedef wants the source name without the charset: "de_DE.UTF-8" becomes "de_DE".
        std::string source = name.substr(0, name.find('.'));
        std::string command =
            "localedef -c -i " + source + " -f UTF-8 '" + target + "' >/dev/null 2>&1";
        // Whether it worked shows in the locale folder, which is what is checked.
        [[maybe_unused]] const int status = std::system(command.c_str());
        return std::filesystem::exists(target);
    }

    // Runs at the end of each suite built on this fixture. Clearing the name makes a later suite
    // create a new folder instead of using the removed one, and the error_code overload keeps a
    // failed removal from throwing.
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!s_localeDir.empty())
            std::filesystem::remove_all(s_localeDir, ec);
        s_localeDir.clear();
    }

    void SetUp() override {
        // The returned pointer may be overwritten by the next setlocale call, so the name is
        // copied into a string.
        m_savedLocale = std::setlocale(LC_ALL, nullptr);
        testenv::SetEnv("TZ", "UTC");
        ::tzset();
    }

    void TearDown() override { std::setlocale(LC_ALL, m_savedLocale.c_str()); }

    // Makes `name` the process locale the way a user's environment would.
    void UseUserLocale(const std::string& name) {
        // GTEST_SKIP returns from this function only, so a caller has to test IsSkipped() before
        // it goes on.
        if (!BuildLocale(name))
            GTEST_SKIP() << "localedef could not build the locale " << name;
        // The variables must be set before setlocale, which reads them when given "". LC_ALL
        // outranks LANG.
        testenv::SetEnv("LOCPATH", s_localeDir);
        testenv::SetEnv("LANG", name);
        testenv::SetEnv("LC_ALL", name);
        if (!std::setlocale(LC_ALL, ""))
            GTEST_SKIP() << "the locale " << name << " built by localedef does not load";
    }

    // Uses plain strftime, which follows the process locale, as the counterpart to CTime.
    static std::string GlobalLocaleDayName(std::time_t time) {
        struct tm local;
        ::localtime_r(&time, &local);
        char name[64] = {};
        std::strftime(name, sizeof name, "%A", &local);
        return name;
    }

    static inline std::string s_localeDir;
    std::string m_savedLocale;
};

struct FormatRow {
    const char* name;
    const char* locale;
    std::time_t time;
    const char* format;
    const char* expected;
};

void PrintTo(const FormatRow& row, std::ostream* os) {
    *os << row.name;
}

// WithParamInterface adds the row to the existing fixture; TestWithParam would bring a second Test
// base.
class CTimeFormatRows : public CTimeFormat, public ::testing::WithParamInterface<FormatRow> {};

TEST_P(CTimeFormatRows, EnglishWhateverTheUserLocale) {
    const FormatRow& row = GetParam();
    UseUserLocale(row.locale);
    if (IsSkipped())
        return;
    // The process really speaks another language now, so English can only come from CTime.
    ASSERT_NE(GlobalLocaleDayName(Utc(2003, 2, 25)), "Tuesday");
    EXPECT_EQ(CTime(row.time).Format(row.format), row.expected);
}

const char* const kGerman = "de_DE.UTF-8";
const char* const kFrench = "fr_FR.UTF-8";

const FormatRow kFormatRows[] = {
    {"DateHeader", kGerman, Utc(2003, 2, 25), "%A, %B %d, %Y", "Tuesday, February 25, 2003"},
    {"DateHeaderTwoDigitDay", kFrench, Utc(2003, 3, 1), "%A, %B %d, %Y",
     "Saturday, March 01, 2003"},
    {"LastSecondOfDay", kGerman, Utc(2003, 2, 25, 23, 59, 59), "%H:%M:%S", "23:59:59"},
    {"Midnight", kFrench, Utc(2003, 2, 26, 0, 0, 0), "%H:%M:%S", "00:00:00"},
    {"ReportLine", kGerman, Utc(2003, 2, 25, 9, 5, 7),
     "[%H:%M:%S] killed : ", "[09:05:07] killed : "},
};

INSTANTIATE_TEST_SUITE_P(Formats, CTimeFormatRows, ::testing::ValuesIn(kFormatRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CTimeFormat, FormatsInLocalTime) {
    // In a POSIX zone string the sign is reversed: CST-8 is eight hours ahead of UTC, so Tuesday
    // 20:00 becomes Wednesday 04:00.
    testenv::SetEnv("TZ", "CST-8");
    EXPECT_EQ(CTime(Utc(2003, 2, 25, 20, 0, 0)).Format("%A %H:%M:%S"), "Wednesday 04:00:00");
}

TEST_F(CTimeFormat, LongResultIsWhole) {
    std::string format;
    std::string expected;
    // One piece expands to 27 bytes, so the result is 5400 bytes long, too much for a small fixed
    // buffer.
    for (int i = 0; i < 200; ++i) {
        format += "%A, %B %d, %Y|";
        expected += "Tuesday, February 25, 2003|";
    }
    EXPECT_EQ(CTime(Utc(2003, 2, 25)).Format(format.c_str()), expected.c_str());
    // strftime returns 0 both for an empty result and for a buffer that is too small, so an empty
    // format is a case of its own.
    EXPECT_EQ(CTime(Utc(2003, 2, 25)).Format(""), "");
}

TEST_F(CTimeFormat, CurrentTimeComesFromTheClock) {
    const std::time_t outer = Utc(2003, 2, 25, 23, 59, 59);
    {
        ScopedClock fixed([outer] { return outer; });
        EXPECT_EQ(CTime::GetCurrentTime().GetTime(), outer);
        {
            ScopedClock later([] { return Utc(2003, 3, 1, 0, 0, 0); });
            EXPECT_EQ(CTime::GetCurrentTime().Format("%A, %B %d, %Y"), "Saturday, March 01, 2003");
        }
        // The end of the inner clock brings back the outer one, not the real time.
        EXPECT_EQ(Clock::Now(), outer);
    }
    // Without a test clock the real one is back; a generous margin for a slow machine.
    std::time_t real = std::time(nullptr);
    EXPECT_LE(std::abs(static_cast<long>(Clock::Now() - real)), 60L);
}

} // namespace
