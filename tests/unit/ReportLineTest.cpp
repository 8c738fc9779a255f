// The report line: its fixed-length prefix and the address found again by position.
#include "settings/ReportLine.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ReportLine, PrefixIsTheTimeAndAlwaysTwentyBytesAndTheAddressComesBackWhole) {
    // The expected lines hold clock readings in UTC; with the zone pinned, 32707 seconds reads
    // 09:05:07 on any machine.
    testenv::SetEnv("TZ", "UTC0");
    const struct {
        std::time_t when;
        const char* text;
        const char* line;
    } rows[] = {
        {9 * 3600 + 5 * 60 + 7, "abc", "[09:05:07] killed : abc"},
        {23 * 3600 + 59 * 60 + 59, "http://ads.example/p?q=1",
         "[23:59:59] killed : http://ads.example/p?q=1"},
        {0, "", "[00:00:00] killed : "},
    };
    for (const auto& row : rows) {
        const CString line = ReportLine::Format(row.when, row.text, std::strlen(row.text));
        EXPECT_EQ(line.str(), row.line);
        // The bracketed time takes 10 bytes and " killed : " another 10, so "abc" gives a length
        // of 23 and an empty text exactly 20.
        EXPECT_EQ(line.GetLength(), ReportPrefixLength + static_cast<int>(std::strlen(row.text)));
        EXPECT_EQ(ReportLine::Address(line).str(), row.text);
    }
}

TEST(ReportLine, TakesOnlyTheGivenBytesOfATextWithoutItsZero) {
    testenv::SetEnv("TZ", "UTC0");
    // No zero ends this array, and the fourth byte would show up in the result if Format read past
    // the given length.
    const char field[] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(ReportLine::Format(0, field, 3).str(), "[00:00:00] killed : abc");
}

} // namespace
