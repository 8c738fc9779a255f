/*
 * Split walks the line once with the index p: first the program name under its simpler rule, then
 * one argument per round of the outer loop. QuoteArgument is its inverse for arguments, so both
 * must agree on backslashes, quotes and double-byte characters; a change to one needs its match in
 * the other.
 */
#include "CommandLine.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLeadByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

// True when the bytes at `pos` form one code page 936 double-byte character.
bool IsDoubleByte(const std::string& text, std::size_t pos) {
    if (pos + 1 >= text.size())
        return false;
    const auto lead = static_cast<unsigned char>(text[pos]);
    const auto trail = static_cast<unsigned char>(text[pos + 1]);
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

} // namespace

std::vector<std::string> CommandLine::Split(const std::string& whole) {
    // What follows a NUL is not part of the line.
    const std::string line = whole.substr(0, whole.find('\0'));
    std::vector<std::string> args;
    std::size_t p = 0;
    const std::size_t end = line.size();

    while (p < end && IsBlank(line[p]))
        ++p;
    // A blank line gives an empty vector, not an empty program name.
    if (p == end)
        return args;

    std::string program;
    bool inQuotes = false;
    while (p < end && (inQuotes || !IsBlank(line[p]))) {
        if (line[p] == '"')
            inQuotes = !inQuotes;
        else
            program += line[p];
        ++p;
    }
    args.push_back(std::move(program));

    for (;;) {
        while (p < end && IsBlank(line[p]))
            ++p;
        if (p == end)
            break;

        // Pushed even if it stays empty, which is how a bare pair of quotes becomes an argument.
        std::string arg;
        inQuotes = false;
        for (;;) {
            // Backslashes are held back until the next byte shows their meaning. Three before a
            // quote give one backslash and a literal quote, four give two and a toggle, and three
            // before a letter stay three.
            std::size_t slashes = 0;
            while (p < end && line[p] == '\\') {
                ++slashes;
                ++p;
            }
            bool literal = true;
            if (p < end && line[p] == '"') {
                if (slashes % 2 == 0) {
                    if (inQuotes && p + 1 < end && line[p + 1] == '"') {
                        ++p; // "" inside quotes: one literal quote, still quoted
                    } else {
                        literal = false;
                        inQuotes = !inQuotes;
                    }
                }
                slashes /= 2;
            }
            arg.append(slashes, '\\');
            // Tested after the append, so backslashes that end an argument are kept.
            if (p == end || (!inQuotes && IsBlank(line[p])))
                break;
            if (literal) {
                // The lead byte is copied here and the trail byte below, so a trail byte 0x5C
                // never reaches the backslash count.
                if (IsDoubleByte(line, p))
                    arg += line[p++];
                arg += line[p];
            }
            ++p;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::string CommandLine::QuoteArgument(const std::string& arg) {
    std::string out = "\"";
    std::size_t slashes = 0;
    bool afterLoneLead = false; // the last byte out is a lead byte standing alone
    for (std::size_t i = 0; i < arg.size(); ++i) {
        const char c = arg[i];
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            if (slashes == 0 && afterLoneLead) {
                // A backslash here would join the lead byte into one double-byte character;
                // a doubled quote inside the quotes keeps them apart.
                out += "\"\"";
            } else {
                // Doubles the held-back backslashes and adds one for the quote: two before a quote
                // become five, which Split halves to two and a literal quote.
                out.append(2 * slashes + 1, '\\');
                out += '"';
            }
            afterLoneLead = false;
        } else {
            // Before any other byte backslashes are literal and go out as counted.
            out.append(slashes, '\\');
            out += c;
            afterLoneLead = false;
            if (IsDoubleByte(arg, i))
                out += arg[++i];
            else
                afterLoneLead = IsLeadByte(c);
        }
        slashes = 0;
    }
    // Undoubled, an odd run here would turn the closing quote into a literal one.
    out.append(2 * slashes, '\\');
    out += '"';
    return out;
}
