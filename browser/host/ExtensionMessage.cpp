/*
 * Turns the JSON text of one message into a typed Message, or into a sentence saying what is wrong
 * with it. The checks go from the outside in: valid JSON, an object, its type, then the members
 * this type needs; others are ignored. The result is built in a local Message and moved out at the
 * end, so a failure leaves the caller's untouched.
 */
#include "ExtensionMessage.h"

#include <nlohmann/json.hpp>

namespace {

// The largest whole number a script's number holds exactly.
constexpr std::uint64_t kMaxId = 1ull << 53;

// A missing member and one of another type both give false without an exception, and value stays
// as it was.
bool StringMember(const nlohmann::json& message, const char* name, std::string& value) {
    const auto found = message.find(name);
    if (found == message.end() || !found->is_string())
        return false;
    value = found->get<std::string>();
    return true;
}

// A request's "id", which its answer carries back: unsigned or a non-negative integer; a
// fraction or a float is neither.
bool IdMember(const nlohmann::json& message, std::uint64_t& value) {
    const auto id = message.find("id");
    // The parser stores whole numbers without a minus sign as unsigned, so the upper limit is
    // tested there. The signed branch sees the rest: -5 is refused, -0 passes as 0. Numbers too
    // large for 64 bits become floats and fail the first test.
    if (id == message.end() || !id->is_number_integer() ||
        (id->is_number_unsigned() ? id->get<std::uint64_t>() > kMaxId
                                  : id->get<std::int64_t>() < 0))
        return false;
    value = id->get<std::uint64_t>();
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
        if (!IdMember(json, parsed.id)) {
            error = "the allow request has no member \"id\" that is a whole number from 0 "
                    "to 2^53";
            return false;
        }
        if (!StringMember(json, "host", parsed.host)) {
            error = "the allow request has no string member \"host\"";
            return false;
        }
    } else if (type == "history") {
        parsed.type = Type::History;
        if (!IdMember(json, parsed.id)) {
            error = "the history request has no member \"id\" that is a whole number from 0 "
                    "to 2^53";
            return false;
        }
    } else {
        // The type is text from outside. Dumped as JSON it is quoted, with control characters and
        // everything beyond ASCII escaped, so the error stays on one line.
        error = "unknown message type " +
                json.at("type").dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        return false;
    }
    message = std::move(parsed);
    return true;
}
