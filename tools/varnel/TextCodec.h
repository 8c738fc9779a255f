// Text conversions of the peer: command-line text into code page 936 for the record, and
// record text into UTF-8 for the terminal.
#pragma once

#include <string>

class TextCodec {
public:
    enum class Style { Plain, Json };

    // From the locale's encoding (UTF-8 under the plain C locale) to code page 936. False,
    // with `error` set, when the input is not valid or holds a character CP936 lacks.
    static bool ToCodePage936(const std::string& input, std::string& output, std::string& error);

    // Code page 936 to UTF-8, escaped for a quoted string of the given style. Bytes that do
    // not decode are shown as \xHH (as text, in JSON).
    static std::string ToDisplay(const std::string& cp936, Style style);

    static std::string Hex(const std::string& bytes);
};
