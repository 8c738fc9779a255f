// What the extension may send: {"type":"report","url":"<address>"}, one per closed popup.
#pragma once

#include <string>

class ExtensionMessage {
public:
    // Reads one message's JSON. True with `url` set for a well-formed report. False with
    // `error` saying what is wrong: not JSON, not an object, no string "type", a type other
    // than "report", or a "url" that is missing or not a string.
    static bool ParseReport(const std::string& payload, std::string& url, std::string& error);
};
