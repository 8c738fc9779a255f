#include "ExtensionMessage.h"

#include <nlohmann/json.hpp>

bool ExtensionMessage::ParseReport(const std::string& payload, std::string& url,
                                   std::string& error) {
    // No exceptions: a value that fails to parse comes back discarded.
    const nlohmann::json message = nlohmann::json::parse(payload, nullptr, false);
    if (message.is_discarded()) {
        error = "the message is not valid JSON";
        return false;
    }
    if (!message.is_object()) {
        error = "the message is not a JSON object";
        return false;
    }
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string()) {
        error = "the message has no string member \"type\"";
        return false;
    }
    if (type->get_ref<const std::string&>() != "report") {
        error = "unknown message type " +
                type->dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        return false;
    }
    const auto address = message.find("url");
    if (address == message.end() || !address->is_string()) {
        error = "the report has no string member \"url\"";
        return false;
    }
    url = address->get<std::string>();
    return true;
}
