/*
 * Answers a history request by reading the log of the registered folder and packing its reports
 * into one JSON text of limited size. Serve gathers the data and the status word; Answer measures
 * the text without reports, then adds them one by one while they fit. The finished list is spliced
 * into that text at the end, which avoids dumping the whole answer again for each report.
 */
#include "HistoryRequest.h"

#include "platform/CTime.h"
#include "platform/CodePage936.h"
#include "settings/InstallPath.h"

#include <nlohmann/json.hpp>

namespace {

std::string Dump(const nlohmann::json& value) {
    // Bytes that are not valid UTF-8 are replaced, where the default handler would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const char* StatusName(HistoryLogReader::Status status) {
    switch (status) {
    case HistoryLogReader::Status::Read:
        return "read";
    case HistoryLogReader::Status::Missing:
        return "missing";
    case HistoryLogReader::Status::Unreadable:
        break;
    }
    return "unreadable";
}

} // namespace

std::string HistoryRequest::Serve(std::uint64_t id, std::size_t limit) {
    // Taken once, so the reading and the answer agree on the date even if midnight passes in
    // between.
    const std::string today = CTime::GetCurrentTime().Format("%Y-%m-%d").str();
    const HistoryLogReader::Bounds bounds;
    CString directory;
    if (!InstallPath::Read(directory))
        return Answer(id, "no-folder", {}, today, bounds.days, limit);
    const HistoryLogReader::History history = HistoryLogReader::Read(directory, today, bounds);
    return Answer(id, StatusName(history.status), history, today, bounds.days, limit);
}

std::string HistoryRequest::Answer(std::uint64_t id, const std::string& status,
                                   const HistoryLogReader::History& history,
                                   const std::string& today, int days, std::size_t limit) {
    nlohmann::json head = nlohmann::json::object();
    head["type"] = "history";
    head["id"] = id;
    head["status"] = status;
    head["today"] = today;
    head["days"] = days;
    head["cut"] = false; // "false" is the longer, so the reports' room holds for "true" too
    head["reports"] = nlohmann::json::array();
    // The min keeps the unsigned subtraction from wrapping when the head alone exceeds the limit;
    // room is then 0. A limit of 1000 and a head of 110 leave 890.
    const std::size_t room = limit - std::min(limit, Dump(head).size());

    std::string reports;
    std::size_t kept = 0;
    for (const HistoryLogReader::Report& report : history.reports) {
        const std::string piece =
            (kept ? "," : "") +
            Dump(nlohmann::json::array(
                {report.date, report.time, CodePage936::ToUtf8(report.address.str())}));
        // Stops at the first report that does not fit: going on could let a shorter, older one in
        // and leave a gap.
        if (reports.size() + piece.size() > room)
            break;
        reports += piece;
        ++kept;
    }
    head["cut"] = history.cut || kept < history.reports.size();

    // The keys come out sorted; the reports go into the one empty array.
    std::string text = Dump(head);
    const std::string emptyList = "\"reports\":[]";
    // The position is just before the closing bracket.
    text.insert(text.find(emptyList) + emptyList.size() - 1, reports);
    return text;
}
