#include "SettingsMessage.h"

#include <nlohmann/json.hpp>

namespace {

std::string Dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string SettingsMessage::Build(const Settings& settings, std::size_t limit, std::size_t& kept) {
    nlohmann::json head = nlohmann::json::object();
    head["type"] = "settings";
    head["disabled"] = settings.disabled;
    head["hotkeyIndex"] = settings.hotkeyIndex;
    head["allowed"] = nlohmann::json::array();
    head["running"] = settings.running;
    // The keys come out sorted, so "allowed" is first and its array is the "[]" that the
    // entries go into; each entry is sized on its own so a long list is cut without
    // building it twice.
    std::string text = Dump(head);
    const std::string emptyList = "\"allowed\":[]";
    const std::size_t at = text.find(emptyList);
    std::string before = text.substr(0, at + emptyList.size() - 1);
    const std::string after = text.substr(at + emptyList.size() - 1);
    std::string entries;
    kept = 0;
    for (const std::string& entry : settings.allowed) {
        const std::string piece = (kept ? "," : "") + Dump(nlohmann::json(entry));
        if (before.size() + entries.size() + piece.size() + after.size() > limit)
            break;
        entries += piece;
        ++kept;
    }
    return before + entries + after;
}
