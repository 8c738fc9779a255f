#include "ExtensionMessage.h"

#include <nlohmann/json.hpp>

namespace {

// The largest whole number a script's number holds exactly.
constexpr std::uint64_t kMaxId = 1ull << 53;

bool StringMember(const nlohmann::json& message, const char* name, std::string& value) {
    const auto found = message.find(name);
    if (found == message.end() || !found->is_string())
        return false;
    value = found->get<std::string>();
    return true;
}

} // namespace

bool ExtensionMessage::Parse(const std::string& payload, Message& message, std::string& error) {
    // No exceptions: a value that fails to parse comes back discarded.
    const nlohmann::json json = nlohmann::json::parse(payload, nullptr, false);
    if (json.is_discarded()) {
        error = "the message is not valid JSON";
        return false;
    }
    if (!json.is_object()) {
        error = "the message is not a JSON object";
        return false;
    }
    std::string type;
    if (!StringMember(json, "type", type)) {
        error = "the message has no string member \"type\"";
        return false;
    }
    Message parsed;
    if (type == "report") {
        parsed.type = Type::Report;
        if (!StringMember(json, "url", parsed.url)) {
            error = "the report has no string member \"url\"";
            return false;
        }
    } else if (type == "allow") {
        parsed.type = Type::Allow;
        const auto id = json.find("id");
        // Unsigned or a non-negative integer; a fraction or a float is neither.
        if (id == json.end() || !id->is_number_integer() ||
            (id->is_number_unsigned() ? id->get<std::uint64_t>() > kMaxId
                                      : id->get<std::int64_t>() < 0)) {
            error = "the allow request has no member \"id\" that is a whole number from 0 "
                    "to 2^53";
            return false;
        }
        parsed.id = id->get<std::uint64_t>();
        if (!StringMember(json, "host", parsed.host)) {
            error = "the allow request has no string member \"host\"";
            return false;
        }
    } else {
        error = "unknown message type " +
                json.at("type").dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        return false;
    }
    message = std::move(parsed);
    return true;
}
