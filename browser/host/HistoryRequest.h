// The history page's {"type":"history","id":N}: Log.txt of the registered data folder, read
// by the one reader, answered as
// {"type":"history","id":N,"status":S,"today":"YYYY-MM-DD","days":D,"cut":C,
//  "reports":[["YYYY-MM-DD","HH:MM:SS","address"],...]}, newest first.
#pragma once

#include "settings/HistoryLogReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

class HistoryRequest {
public:
    // The history as of now, local time; read, missing, unreadable or no-folder.
    static std::string Serve(std::uint64_t id, std::size_t limit);

    // The answer, at most `limit` bytes: reports that do not fit are left off from the
    // oldest end, whole, and then "cut" is true. Addresses go from code page 936 to UTF-8.
    static std::string Answer(std::uint64_t id, const std::string& status,
                              const HistoryLogReader::History& history, const std::string& today,
                              int days, std::size_t limit);
};
