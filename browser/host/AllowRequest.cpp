/*
 * Checks a host name that came from outside, turns it into a lower-case entry and adds it to the
 * allowed list, giving the outcome as one word. Both public ways in run the same attempt and
 * differ in the lock wait and in whether it may be repeated. An empty word means "ask again" and
 * goes only to the caller that can. The word is then wrapped in JSON with the request's id.
 */
#include "AllowRequest.h"

#include "settings/AllowedListFile.h"
#include "settings/DataFiles.h"
#include "settings/InstallPath.h"

#include <nlohmann/json.hpp>

namespace {

constexpr std::size_t kMaxName = 253;
constexpr std::size_t kMaxLabel = 63;

bool LabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

bool AllowRequest::HostEntry(const std::string& host, std::string& entry) {
    if (host.empty() || host.size() > kMaxName)
        return false;
    std::string lower;
    std::size_t label = 0;
    for (const char c : host) {
        const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (l == '.') {
            // The empty label is tested first, so back() is not called on an empty string: ".com"
            // and "a..com" stop at label == 0, "a-.com" at the hyphen.
            if (label == 0 || lower.back() == '-')
                return false;
            label = 0;
        } else {
            // ++label comes last, so it counts accepted characters only: the 63rd of a label
            // passes, the 64th is refused.
            if (!LabelCharacter(l) || (l == '-' && label == 0) || ++label > kMaxLabel)
                return false;
        }
        lower += l;
    }
    if (label == 0 || lower.back() == '-')
        return false;
    // Written only here, so a refused host leaves the caller's string as it was.
    entry = std::move(lower);
    return true;
}

namespace {

std::string Attempt(const std::string& host, unsigned lockWaitMs, bool mayRetry) {
    std::string entry;
    if (!AllowRequest::HostEntry(host, entry))
        return "failed";
    CString directory;
    if (!InstallPath::Read(directory)) {
        std::string stored;
        // With nothing stored, a later attempt may find a directory; a stored value that Read
        // refused counts as final.
        return mayRetry && !InstallPath::Stored(stored) ? "" : "failed";
    }
    switch (AllowedListFile::Add(DataFiles::AllowedList(directory), CString(entry), lockWaitMs)) {
    case AllowedListFile::AddResult::Added:
        return "added";
    case AllowedListFile::AddResult::Present:
        return "present";
    case AllowedListFile::AddResult::Full:
        return "full";
    case AllowedListFile::AddResult::Busy:
        return mayRetry ? "" : "failed";
    case AllowedListFile::AddResult::Failed:
        break;
    }
    return "failed";
}

} // namespace

std::string AllowRequest::Carry(const std::string& host) {
    return Attempt(host, AllowedListFile::LockWaitMs, false);
}

std::string AllowRequest::TryCarry(const std::string& host) {
    return Attempt(host, 0, true);
}

std::string AllowRequest::Answer(std::uint64_t id, const std::string& result) {
    nlohmann::json answer = nlohmann::json::object();
    answer["type"] = "allowed";
    answer["id"] = id;
    answer["result"] = result;
    return answer.dump();
}
