// Feeds arbitrary bytes to the command-line splitter, which takes apart the command lines
// that the ".htm" association and the address opener build: it must never fail on any
// line, and any argument quoted by QuoteArgument must come back whole, alone and unchanged.
#include "platform/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Any line at all: no crash, and no argument carries a NUL (the line ends at one).
    for (const std::string& arg : CommandLine::Split(input))
        Check(arg.find('\0') == std::string::npos);

    // A command line can carry no NUL: the arguments are the text before the first one.
    const std::string text = input.substr(0, input.find('\0'));

    // One quoted argument after a program name.
    const std::vector<std::string> one =
        CommandLine::Split("prog " + CommandLine::QuoteArgument(text));
    Check(one == std::vector<std::string>({"prog", text}));

    // Two quoted arguments side by side stay two, each unchanged.
    const std::size_t cut =
        text.empty() ? 0 : static_cast<unsigned char>(text[0]) % (text.size() + 1);
    const std::string first = text.substr(0, cut);
    const std::string second = text.substr(cut);
    const std::vector<std::string> two =
        CommandLine::Split("\"C:\\Program Files\\b\" " + CommandLine::QuoteArgument(first) + " " +
                           CommandLine::QuoteArgument(second));
    Check(two == std::vector<std::string>({"C:\\Program Files\\b", first, second}));
    return 0;
}
