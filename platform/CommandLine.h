// A command line as one text, taken apart and built up by the rules that programs of the
// original platform use for their argument vector, so that a registered command line
// ("program" -switch "%1") and an address quoted into it reach the program as intended.
#pragma once

#include <string>
#include <vector>

class CommandLine {
public:
    // Splits a command line into its program name and arguments.
    //
    // Program name: leading blanks and tabs are skipped; it then runs up to the next blank
    // or tab outside double quotes, the quotes toggling and removed, backslashes literal.
    // Arguments, separated by blanks and tabs:
    //   - `"` toggles quoting and is removed;
    //   - 2n backslashes and `"` give n backslashes and toggle quoting;
    //   - 2n+1 backslashes and `"` give n backslashes and a literal `"`;
    //   - backslashes not followed by `"` are literal;
    //   - `""` inside a quoted argument gives a literal `"` and quoting goes on (the rule of
    //     the current runtime; older runtimes ended the quoting there);
    //   - `""` on its own is an empty argument.
    // A code page 936 double-byte character (lead 0x81-0xFE, trail 0x40-0x7E or 0x80-0xFE)
    // is one character, so a trail byte 0x5C is never taken for a backslash. The line ends
    // at its end or at a NUL byte, as the C string it stands for would.
    static std::vector<std::string> Split(const std::string& line);

    // Encloses an argument in double quotes so that Split gives it back unchanged as one
    // argument when it follows a program name and a blank, whatever bytes it holds (NUL
    // aside, which no command line can carry). Quotes inside are escaped with a backslash
    // (doubled instead after a lone lead byte, which a backslash would complete into a
    // character); backslashes right before a quote or before the closing quote are doubled.
    // For arguments only: a program name is parsed without escapes.
    static std::string QuoteArgument(const std::string& arg);
};
