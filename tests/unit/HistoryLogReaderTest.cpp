// Log.txt read back for the history page: the dates its headers and times give each report,
// and the bounds that keep a reader beside Velmora quick on any file.
#include "settings/HistoryLogReader.h"

#include "platform/CFile.h"
#include "settings/HistoryLog.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so it lives beside the reader's types.
static std::ostream& operator<<(std::ostream& os, const HistoryLogReader::Report& report) {
    return os << "{" << report.date << " " << report.time << " " << report.address.str() << "}";
}

namespace {

using Report = HistoryLogReader::Report;
using Reports = std::vector<Report>;

struct ParseRow {
    std::string name;
    std::string text;
    // False says that the text is only the end of a longer log, so reports ahead of its first
    // header cannot be dated and are left out instead of being listed without a date.
    bool whole;
    Reports reports; // newest first
    // Expected to be true when reports of the wanted days may be missing, either dropped by the
    // limit on their number or lying in the part not read. Reports dropped for being too old do
    // not set it.
    bool cut = false;
    // A row that names one bound keeps the defaults of the others.
    HistoryLogReader::Bounds bounds{};
};

// GoogleTest calls this to show a row in its messages; without it a failed row would be printed as
// raw bytes.
void PrintTo(const ParseRow& row, std::ostream* os) {
    *os << row.name;
}

// A fixed day in place of the clock's keeps the rows true on whatever date they run. With the
// default bounds the oldest day kept is 2026-11-20, which is 29 days earlier: a report of
// 2026-11-19 is left out and one of the 20th stays.
const std::string kToday = "2026-12-19";

class HistoryParseTest : public ::testing::TestWithParam<ParseRow> {};

// The status is Read for every row, the empty text included: a log with nothing in it is not an
// error.
TEST_P(HistoryParseTest, DatesEveryReportNewestFirst) {
    const ParseRow& row = GetParam();
    const HistoryLogReader::History history =
        HistoryLogReader::Parse(row.text, row.whole, kToday, row.bounds);
    EXPECT_EQ(history.status, HistoryLogReader::Status::Read);
    EXPECT_EQ(history.reports, row.reports);
    EXPECT_EQ(history.cut, row.cut);
}

// A header sets the date, and a time lower than the one before it moves the date on by a day; an
// equal time does not. In AcrossMidnight 23:59:58 is on the 17th, both 00:00:03 and 22:00:00 are
// on the 18th, and 01:00:00 is on the 19th. Newest first means the order of the file reversed, not
// a sort by date: MonthAndYearEnds lists 2024 ahead of 2027 because it stands later in the text.
// That row widens the days, as 2024 lies outside the default ones. Dates after today are kept.
std::vector<ParseRow> ParseRows() {
    // "\xD6\xD0\xCE\xC4" is 中文 in code page 936: kept as bytes.
    return {
        {"SeveralDays",
         "Wednesday, December 16, 2026\r\n[09:00:00] killed : http://a.example/\r\n"
         "Friday, December 18, 2026\r\n[10:00:00] killed : http://b.example/\r\n"
         "[11:00:00] killed : http://c.example/\r\n"
         "Saturday, December 19, 2026\r\n[08:00:00] killed : http://d.example/\r\n",
         true,
         {{"2026-12-19", "08:00:00", "http://d.example/"},
          {"2026-12-18", "11:00:00", "http://c.example/"},
          {"2026-12-18", "10:00:00", "http://b.example/"},
          {"2026-12-16", "09:00:00", "http://a.example/"}}},
        // A run that goes on past midnight writes no header for the new day.
        {"AcrossMidnight",
         "Thursday, December 17, 2026\r\n[23:59:58] killed : http://a.example/\r\n"
         "[00:00:03] killed : http://b.example/\r\n[00:00:03] killed : http://c.example/\r\n"
         "[22:00:00] killed : http://d.example/\r\n[01:00:00] killed : http://e.example/\r\n",
         true,
         {{"2026-12-19", "01:00:00", "http://e.example/"},
          {"2026-12-18", "22:00:00", "http://d.example/"},
          {"2026-12-18", "00:00:03", "http://c.example/"},
          {"2026-12-18", "00:00:03", "http://b.example/"},
          {"2026-12-17", "23:59:58", "http://a.example/"}}},
        // Each start writes a header, the same date again included: times start afresh.
        {"NewRunSameDay",
         "Saturday, December 19, 2026\r\n[23:00:00] killed : http://a.example/\r\n"
         "Saturday, December 19, 2026\r\n[08:00:00] killed : http://b.example/\r\n",
         true,
         {{"2026-12-19", "08:00:00", "http://b.example/"},
          {"2026-12-19", "23:00:00", "http://a.example/"}}},
        {"MonthAndYearEnds",
         "Thursday, December 31, 2026\r\n[23:00:00] killed : http://a.example/\r\n"
         "[01:00:00] killed : http://b.example/\r\n"
         "Thursday, February 29, 2024\r\n[23:00:00] killed : http://c.example/\r\n"
         "[01:00:00] killed : http://d.example/\r\n",
         true,
         {{"2024-03-01", "01:00:00", "http://d.example/"},
          {"2024-02-29", "23:00:00", "http://c.example/"},
          {"2027-01-01", "01:00:00", "http://b.example/"},
          {"2026-12-31", "23:00:00", "http://a.example/"}},
         false,
         {.days = 100000}},
        {"LfAndCrLfMixed",
         "Saturday, December 19, 2026\n[08:00:00] killed : http://a.example/\n"
         "[08:00:01] killed : http://b.example/\r\n",
         true,
         {{"2026-12-19", "08:00:01", "http://b.example/"},
          {"2026-12-19", "08:00:00", "http://a.example/"}}},
        {"CutLastReportLineKept",
         "Saturday, December 19, 2026\r\n[08:00:00] killed : http://a.example/\r\n"
         "[08:00:01] killed : http://b.exa",
         true,
         {{"2026-12-19", "08:00:01", "http://b.exa"},
          {"2026-12-19", "08:00:00", "http://a.example/"}}},
        {"CutLastLineBeforeItsAddressIgnored",
         "Saturday, December 19, 2026\r\n[08:00:00] killed : http://a.example/\r\n[08:00:0",
         true,
         {{"2026-12-19", "08:00:00", "http://a.example/"}}},
        {"CodePage936AddressAsBytes",
         "Saturday, December 19, 2026\r\n[08:00:00] killed : http://a.example/\xD6\xD0\xCE\xC4\r\n",
         true,
         {{"2026-12-19", "08:00:00", "http://a.example/\xD6\xD0\xCE\xC4"}}},
        {"OtherLinesIgnored",
         "Saturday, December 19, 2026\r\n\r\nnot a line of ours\r\n"
         "[08:00:00] killed: http://no-space.example/\r\n"
         "[24:00:00] killed : http://hour.example/\r\n"
         "[8:00:00] killed : http://short.example/\r\n"
         "(08:00:00) killed : http://bracket.example/\r\n"
         "Saturday, December 19, 2026 \r\n"
         "[09:00:00] killed : http://ok.example/\r\n",
         true,
         {{"2026-12-19", "09:00:00", "http://ok.example/"}}},
        // An emptied Log.txt starts again without a header while the list holds items.
        {"BeforeAnyHeaderAtTheStartUndated",
         "[12:00:00] killed : http://a.example/\r\n"
         "Saturday, December 19, 2026\r\n[08:00:00] killed : http://b.example/\r\n",
         true,
         {{"2026-12-19", "08:00:00", "http://b.example/"}, {"", "12:00:00", "http://a.example/"}}},
        // Further on, its header lies in the part not read: of any age, so left out.
        {"BeforeAnyHeaderOfAPartLeftOut",
         "[12:00:00] killed : http://a.example/\r\n"
         "Saturday, December 19, 2026\r\n[08:00:00] killed : http://b.example/\r\n",
         false,
         {{"2026-12-19", "08:00:00", "http://b.example/"}},
         true},
        {"OlderThanTheDaysLeftOut",
         "Tuesday, November 19, 2026\r\n[08:00:00] killed : http://old.example/\r\n"
         "Thursday, November 20, 2026\r\n[08:00:00] killed : http://first.example/\r\n"
         "Friday, December 20, 2030\r\n[08:00:00] killed : http://future.example/\r\n",
         true,
         {{"2030-12-20", "08:00:00", "http://future.example/"},
          {"2026-11-20", "08:00:00", "http://first.example/"}}},
        // A part whose oldest report is older than the days holds all of those days.
        {"PartReachingPastTheDaysIsWhole",
         "Tuesday, November 19, 2026\r\n[08:00:00] killed : http://old.example/\r\n"
         "Saturday, December 19, 2026\r\n[08:00:00] killed : http://b.example/\r\n",
         false,
         {{"2026-12-19", "08:00:00", "http://b.example/"}}},
        {"PartWithinTheDaysIsCut",
         "Friday, December 18, 2026\r\n[08:00:00] killed : http://a.example/\r\n",
         false,
         {{"2026-12-18", "08:00:00", "http://a.example/"}},
         true},
        {"MostReportsTheNewest",
         "Saturday, December 19, 2026\r\n[08:00:00] killed : http://a.example/\r\n"
         "[08:00:01] killed : http://b.example/\r\n[08:00:02] killed : http://c.example/\r\n",
         true,
         {{"2026-12-19", "08:00:02", "http://c.example/"},
          {"2026-12-19", "08:00:01", "http://b.example/"}},
         true,
         {.maxReports = 2}},
        {"Empty", "", true, {}},
    };
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Texts, HistoryParseTest, ::testing::ValuesIn(ParseRows()),
                         [](const auto& info) { return info.param.name; });

// The form is matched exactly: full English names with their capitals, a two-digit day, a
// four-digit year, single spaces, and nothing after the year. The day must exist in its month, so
// February 29 passes for 2024 and fails for 2023. Whatever does not match gives an empty string,
// which the parser's rows show as a line passed over.
TEST(HistoryHeaderTest, OnlyTheHeadersTheLogWrites) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Tuesday, February 25, 2003", "2003-02-25"},
        {"Saturday, March 01, 2003", "2003-03-01"},
        {"Thursday, February 29, 2024", "2024-02-29"},
        {"Sunday, February 29, 2023", ""}, // no such day
        {"Monday, April 31, 2026", ""},
        {"Monday, Foo 01, 2026", ""},
        {"Someday, March 01, 2003", ""},
        {"saturday, march 01, 2003", ""},
        {"Saturday, March 1, 2003", ""},
        {"Saturday, March 01, 03", ""},
        {"Saturday, March 01, 2003 extra", ""},
        {"Saturday,March 01, 2003", ""},
        {"", ""},
    };
    // One test runs through all the rows, so the line is added to the message to tell which of
    // them failed.
    for (const auto& [line, date] : rows)
        EXPECT_EQ(HistoryLogReader::HeaderDate(line), date) << line;
}

// Without a valid today there is no range of days to hold a date against, so the dated report is
// dropped. The one ahead of the header has no date to compare and stays, because the text is given
// as whole.
TEST(HistoryParseTest, AnInvalidTodayKeepsOnlyUndatedReports) {
    const std::string text = "[07:00:00] killed : http://a.example/\r\n"
                             "Saturday, December 19, 2026\r\n[08:00:00] killed : http://b/\r\n";
    // Nothing at all, a month 13, a February 30 and plain words: the date must exist, not merely
    // have the right shape.
    for (const std::string today : {"", "2026-13-01", "2026-02-30", "today"}) {
        const HistoryLogReader::History history = HistoryLogReader::Parse(text, true, today);
        EXPECT_EQ(history.reports, (Reports{{"", "07:00:00", "http://a.example/"}})) << today;
    }
}

class HistoryFileTest : public ::testing::Test {
protected:
    // The name that Read looks for in the folder it is given; a test that writes another name
    // would only ever see Missing.
    static std::string LogPath() { return testenv::InstallDir() + "/Log.txt"; }
    static CString Directory() { return CString(testenv::InstallDir()); }
};

// A missing file and a missing folder give the same status, while something that is there but
// cannot be read as a file gives another. Either way the list of reports is empty, so a caller
// that wants the reason has to look at the status.
TEST_F(HistoryFileTest, AMissingFileOrOneThatIsNoFileIsAnEmptyHistoryWithItsReason) {
    HistoryLogReader::History history = HistoryLogReader::Read(Directory(), kToday);
    EXPECT_EQ(history.status, HistoryLogReader::Status::Missing);
    EXPECT_TRUE(history.reports.empty());

    history = HistoryLogReader::Read(CString(testenv::Root() + "/no/such/folder"), kToday);
    EXPECT_EQ(history.status, HistoryLogReader::Status::Missing);

    // A folder under the log's name exists, so it is not Missing, yet there is no text to be had
    // from it.
    std::filesystem::create_directory(LogPath());
    history = HistoryLogReader::Read(Directory(), kToday);
    EXPECT_EQ(history.status, HistoryLogReader::Status::Unreadable);
    EXPECT_TRUE(history.reports.empty());
}

TEST_F(HistoryFileTest, ReadsWhatVelmoraAppendsAndNeverHoldsItFromVelmora) {
    // This append passes true and leaves a header at the top of the new file; the later one passes
    // false and its report falls under that same header.
    ASSERT_TRUE(HistoryLog::Append(Directory(), "[08:00:00] killed : http://a.example/", true));
    // Velmora holds the file exclusively while it appends: the reader still reads.
    CFile held;
    ASSERT_TRUE(held.Open(LogPath().c_str(), CFile::modeReadWrite | CFile::shareExclusive));
    // The day comes from the header just written and not from a second look at the clock, so a
    // midnight between the append and the read cannot push the report out of range. The text up to
    // the first carriage return is the header line; anything else there would give an empty date,
    // and the assertion below stops the test before it is used as today.
    const std::string today = HistoryLogReader::HeaderDate(
        testenv::ReadFile(LogPath()).substr(0, testenv::ReadFile(LogPath()).find('\r')));
    ASSERT_FALSE(today.empty()) << testenv::ReadFile(LogPath());
    HistoryLogReader::History history = HistoryLogReader::Read(Directory(), today);
    EXPECT_EQ(history.status, HistoryLogReader::Status::Read);
    EXPECT_EQ(history.reports, (Reports{{today, "08:00:00", "http://a.example/"}}));
    // Closed before the next append, so that if that one fails the cause is the reader and not
    // this handle.
    held.Close();

    // And the reader leaves the file free for the next append.
    ASSERT_TRUE(HistoryLog::Append(Directory(), "[08:00:01] killed : http://b.example/", false));
    history = HistoryLogReader::Read(Directory(), today);
    EXPECT_EQ(history.reports.size(), 2u);
}

// A file far beyond the bounds: only its end is read, cut at a line's start.
TEST_F(HistoryFileTest, AHugeFileIsReadOnlyAtItsEnd) {
    const std::string header = "Saturday, December 19, 2026\r\n";
    const std::string line = "[08:00:00] killed : http://filler.example/\r\n"; // 44 bytes
    std::string text = header;
    // 200000 lines of 44 bytes are 8,800,000 bytes, against 4,194,304 in 4 MiB, so the first
    // header lies well outside the part that is read.
    for (int i = 0; i < 200000; ++i) // 8.8 MB
        text += line;
    // The second header is what dates the last report. Without it the part read would hold no
    // header at all, and no report in it could be listed.
    text += header + "[09:00:00] killed : http://last.example/\r\n";
    ASSERT_TRUE(testenv::WriteFile(LogPath(), text));

    const HistoryLogReader::History history = HistoryLogReader::Read(Directory(), kToday);
    EXPECT_EQ(history.status, HistoryLogReader::Status::Read);
    ASSERT_EQ(history.reports.size(), 1u); // the rest has no header within the last 4 MiB
    EXPECT_EQ(history.reports[0].address, "http://last.example/");
    // The filler lines were dropped for want of a date and may belong to the wanted days, so the
    // history has to say that it is incomplete.
    EXPECT_TRUE(history.cut);

    // The part kept starts at the first whole line, even when it starts exactly at one.
    const std::string tail = header + "[09:00:00] killed : http://a.example/\r\n" +
                             "[09:00:01] killed : http://b.example/\r\n";
    ASSERT_TRUE(testenv::WriteFile(LogPath(), line + line + tail));
    // The part read begins exactly at the header, then at the line feed just before it, then five
    // bytes back inside the filler line. A broken first line must be dropped in the last two
    // cases, but nothing in the first: dropping the header there would leave both reports undated
    // and the list empty.
    for (const std::uint64_t maxBytes : {tail.size(), tail.size() + 1, tail.size() + 5}) {
        const HistoryLogReader::History part =
            HistoryLogReader::Read(Directory(), kToday, {.maxBytes = maxBytes});
        EXPECT_EQ(part.reports.size(), 2u) << maxBytes;
        EXPECT_TRUE(part.cut) << maxBytes;
    }
    // One byte less begins inside the header, which is then no whole line and is dropped, and both
    // reports after it go too because nothing dates them.
    const HistoryLogReader::History cutHeader =
        HistoryLogReader::Read(Directory(), kToday, {.maxBytes = tail.size() - 1});
    EXPECT_TRUE(cutHeader.reports.empty());
    EXPECT_TRUE(cutHeader.cut);
}

} // namespace
