// What the extension may send: {"type":"report","url":"<address>"}, one per closed popup, and
// the panel's {"type":"allow","id":<number>,"host":"<host name>"} and the history page's
// {"type":"history","id":<number>}, which are answered.
#pragma once

#include <cstdint>
#include <string>

class ExtensionMessage {
public:
    enum class Type { Report, Allow, History };
    struct Message {
        Type type = Type::Report;
        std::string url;      // a report's
        std::uint64_t id = 0; // an allow's or a history's, given back in its answer
        std::string host;     // an allow's, as sent: AllowRequest judges it
    };

    // Reads one message's JSON. True with `message` set for a well-formed one. False with
    // `error` saying what is wrong: not JSON, not an object, no string "type", an unknown
    // type, a report without a string "url", an allow without a string "host", an allow or a
    // history without an "id" that is a whole number from 0 to 2^53.
    static bool Parse(const std::string& payload, Message& message, std::string& error);
};
