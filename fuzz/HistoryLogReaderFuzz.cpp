// Feeds arbitrary bytes to the Log.txt reader, as a whole file and as a file's last part, and
// checks what it gives back: no more reports than the bound, each one a report line of the
// input (its time and address taken byte for byte), dates well formed, newest first in the
// input's order.
#include "settings/HistoryLogReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "HistoryLogReaderFuzz: %s\n", what);
        std::abort();
    }
}

bool WellFormedDate(const std::string& date) {
    if (date.empty())
        return true;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (date[i] < '0' || date[i] > '9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    HistoryLogReader::Bounds bounds;
    bounds.maxReports = 50;
    for (const bool whole : {true, false}) {
        const HistoryLogReader::History history =
            HistoryLogReader::Parse(input, whole, "2026-12-19", bounds);
        Check(history.status == HistoryLogReader::Status::Read, "text was not read");
        Check(history.reports.size() <= bounds.maxReports, "more reports than the bound");
        // Newest first: each report's line lies before the one listed before it.
        std::size_t before = input.size() + 1;
        for (const HistoryLogReader::Report& report : history.reports) {
            Check(WellFormedDate(report.date), "a date that is not YYYY-MM-DD");
            Check(report.time.size() == 8, "a time that is not HH:MM:SS");
            const std::string line = "[" + report.time + "] killed : " + report.address.str();
            // The latest whole line before the last one found: it starts a line and its
            // address runs to the line's end (one CR before the LF dropped).
            const auto wholeLine = [&](std::size_t at) {
                const std::size_t end = at + line.size();
                return (at == 0 || input[at - 1] == '\n') &&
                       (end == input.size() || input[end] == '\n' ||
                        (input[end] == '\r' &&
                         (end + 1 == input.size() || input[end + 1] == '\n')));
            };
            std::size_t at = before == 0 ? std::string_view::npos : input.rfind(line, before - 1);
            while (at != std::string_view::npos && !wholeLine(at))
                at = at == 0 ? std::string_view::npos : input.rfind(line, at - 1);
            Check(at != std::string_view::npos,
                  "a report that is no line of the input, or out of order");
            before = at;
        }
    }
    return 0;
}
