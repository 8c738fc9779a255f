// Log.txt read back: its reports with the dates of the headers above them, newest first,
// from the file's last bytes only. Read beside Velmora, never holding the file, so that its
// appends never fail on the reader's account.
#pragma once

#include "platform/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class HistoryLogReader {
public:
    struct Bounds {
        int days = 30;                     // today and the days before it
        std::size_t maxReports = 5000;     // the newest, of those days
        std::uint64_t maxBytes = 4u << 20; // of the file's end
    };

    struct Report {
        // "YYYY-MM-DD" from the header above it, a day on for each midnight the times show
        // it passed; empty when the file's start comes before any header.
        std::string date;
        std::string time; // "HH:MM:SS"
        CString address;  // as the file holds it, code page 936
        bool operator==(const Report&) const = default;
    };

    enum class Status { Read, Missing, Unreadable };

    struct History {
        Status status = Status::Missing;
        std::vector<Report> reports; // newest first
        // Reports of those days were left out: more than maxReports, or the file's part
        // before maxBytes was not read and may hold more.
        bool cut = false;
    };

    // Log.txt in `directory`, as of `today` ("YYYY-MM-DD", local). A file that is missing,
    // not a regular file or cannot be read is an empty history with that status.
    static History Read(const CString& directory, const std::string& today, const Bounds& bounds);
    static History Read(const CString& directory, const std::string& today) {
        return Read(directory, today, Bounds());
    }

    // The same from `text`, the file's last bytes; `whole` when they begin at its start,
    // otherwise they begin just after a line end. An invalid `today` keeps no dated report.
    static History Parse(std::string_view text, bool whole, const std::string& today,
                         const Bounds& bounds);
    static History Parse(std::string_view text, bool whole, const std::string& today) {
        return Parse(text, whole, today, Bounds());
    }

    // The date a header line names, as "YYYY-MM-DD"; empty when `line` is no header
    // ("Tuesday, February 25, 2003").
    static std::string HeaderDate(std::string_view line);
};
