#include "HistoryLogReader.h"

#include "DataFiles.h"
#include "ReportLine.h"
#include "platform/CFile.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number `count` digits at `at` spell; -1 when they are not all digits.
int Number(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : kLength[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long DayNumber(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string DateText(long dayNumber) {
    const long z = dayNumber + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    const long y = yoe + era * 400 + (m <= 2);
    const auto digits = [](long value, std::size_t width) {
        std::string text = std::to_string(value);
        return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
    };
    return digits(y, 4) + "-" + digits(m, 2) + "-" + digits(d, 2);
}

std::optional<long> ParseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const int y = Number(text, 0, 4), m = Number(text, 5, 2), d = Number(text, 8, 2);
    if (y < 0 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
        return std::nullopt;
    return DayNumber(y, m, d);
}

std::optional<long> ParseHeader(std::string_view line) {
    const std::size_t comma = line.find(", ");
    if (comma == std::string_view::npos ||
        std::find(kDays.begin(), kDays.end(), line.substr(0, comma)) == kDays.end())
        return std::nullopt;
    std::string_view rest = line.substr(comma + 2);
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const auto month = std::find(kMonths.begin(), kMonths.end(), rest.substr(0, space));
    if (month == kMonths.end())
        return std::nullopt;
    rest = rest.substr(space + 1);
    // "%d" gives two digits and "%Y" four: "25, 2003".
    if (rest.size() != 8 || rest[2] != ',' || rest[3] != ' ')
        return std::nullopt;
    const int d = Number(rest, 0, 2), y = Number(rest, 4, 4);
    const int m = static_cast<int>(month - kMonths.begin()) + 1;
    if (d < 1 || y < 0 || d > DaysInMonth(y, m))
        return std::nullopt;
    return DayNumber(y, m, d);
}

// Seconds into the day of a report line's "[HH:MM:SS] killed : "; nothing for another line.
std::optional<int> ReportSeconds(std::string_view line) {
    static constexpr std::string_view kKilled = "] killed : ";
    if (line.size() < static_cast<std::size_t>(ReportPrefixLength) || line[0] != '[' ||
        line[3] != ':' || line[6] != ':' || line.substr(9, kKilled.size()) != kKilled)
        return std::nullopt;
    const int h = Number(line, 1, 2), m = Number(line, 4, 2), s = Number(line, 7, 2);
    // strftime writes 60 in a leap second.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60)
        return std::nullopt;
    return (h * 60 + m) * 60 + s;
}

struct Dated {
    std::optional<long> day;
    std::string_view line;
};

} // namespace

std::string HistoryLogReader::HeaderDate(std::string_view line) {
    const std::optional<long> day = ParseHeader(line);
    return day ? DateText(*day) : std::string();
}

HistoryLogReader::History HistoryLogReader::Parse(std::string_view text, bool whole,
                                                  const std::string& today, const Bounds& bounds) {
    History history;
    history.status = Status::Read;

    // Forward, since a day passes only from one report to the next.
    std::vector<Dated> reports;
    std::optional<long> day;
    int previous = -1;
    bool beforeAnyHeader = true;
    bool droppedUndated = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size(); // a last line without its line end is still a line
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (const std::optional<long> header = ParseHeader(line)) {
            day = header;
            previous = -1;
            beforeAnyHeader = false;
            continue;
        }
        const std::optional<int> seconds = ReportSeconds(line);
        if (!seconds)
            continue;
        // A run goes on under its first header past midnight: an earlier time than the
        // line before is the next day.
        if (day && previous >= 0 && *seconds < previous)
            ++*day;
        previous = *seconds;
        // Before the first header read, the date is unknown. At the file's start that is
        // all there is to know; further on, the header is in the part not read, so the
        // report may be of any age, and it is left out.
        if (beforeAnyHeader && !whole) {
            droppedUndated = true;
            continue;
        }
        reports.push_back({day, line});
    }

    const std::optional<long> now = ParseIsoDate(today);
    const long first = now ? *now - (bounds.days - 1) : 0;
    for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
        if (it->day && (!now || *it->day < first))
            continue;
        if (history.reports.size() >= bounds.maxReports) {
            history.cut = true;
            break;
        }
        const std::string_view line = it->line;
        history.reports.push_back({it->day ? DateText(*it->day) : std::string(),
                                   std::string(line.substr(1, 8)),
                                   CString(line.data() + ReportPrefixLength,
                                           static_cast<int>(line.size()) - ReportPrefixLength)});
    }
    // What was not read may hold reports of those days unless the oldest read is older.
    if (!whole &&
        (reports.empty() ? droppedUndated
                         : !reports.front().day || (now && *reports.front().day >= first)))
        history.cut = true;
    return history;
}

HistoryLogReader::History HistoryLogReader::Read(const CString& directory, const std::string& today,
                                                 const Bounds& bounds) {
    History history;
    CFile file;
    bool notFound = false;
    if (!file.Open(DataFiles::History(directory),
                   CFile::modeRead | CFile::typeBinary | CFile::osRegularFileOnly | CFile::osNoLock,
                   &notFound)) {
        history.status = notFound ? Status::Missing : Status::Unreadable;
        return history;
    }
    const std::uint64_t length = file.GetLength();
    // One byte before the part kept tells whether that part begins a line.
    const std::uint64_t start = length > bounds.maxBytes ? length - bounds.maxBytes - 1 : 0;
    if (file.Seek(static_cast<std::int64_t>(start), CFile::begin) != start) {
        history.status = Status::Unreadable;
        return history;
    }
    std::string text(static_cast<std::size_t>(length - start), '\0');
    text.resize(file.Read(text.data(), static_cast<UINT>(text.size())));
    file.Close();

    std::string_view kept = text;
    if (start > 0) {
        const std::size_t lineEnd = kept.find('\n');
        kept = lineEnd == std::string_view::npos ? std::string_view() : kept.substr(lineEnd + 1);
    }
    return Parse(kept, start == 0, today, bounds);
}
