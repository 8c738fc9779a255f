/*
 * Parses INI text into a list of lines, each keeping its text beside the name and value read from
 * it. Lookups scan the parsed parts from the top, while Serialize writes only the text, so an edit
 * builds a whole new Line through ParseLine to keep the two in step. A section is not stored as
 * such: it is the run of lines from its header up to the next one, worked out again on each call.
 * Edits stay in memory until Save.
 */
#include "ProfileFile.h"

#include "AtomicFile.h"
#include "CaseFold.h"
#include "RegularFileText.h"

namespace {

constexpr std::size_t npos = std::string::npos;

std::string_view Trim(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != npos;
}

bool IsBlank(const std::string& text) {
    return Trim(text).empty();
}

} // namespace

// The first '=' splits an entry, so "a = b=c" gives the name "a" and the value "b=c". A line that
// fits neither form keeps only its text.
ProfileFile::Line ProfileFile::ParseLine(std::string text) {
    Line line;
    std::string_view trimmed = Trim(text);
    if (!trimmed.empty() && trimmed.front() == '[') {
        std::size_t close = trimmed.find(']');
        line.kind = Kind::Section;
        // "[ Main ] x" gives "Main"; without a closing bracket the rest of the line is the name.
        line.name = Trim(trimmed.substr(1, close == npos ? npos : close - 1));
    } else if (std::size_t equals = trimmed.find('='); equals != npos) {
        line.kind = Kind::Entry;
        line.name = Trim(trimmed.substr(0, equals));
        // Blanks go before the quotes do, so blanks inside quotes survive. A lone quote is too
        // short to be a pair and stays.
        std::string_view value = Trim(trimmed.substr(equals + 1));
        // Either kind of quote, as long as the same kind closes the value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        line.value = value;
    }
    // The views above point into this text, so it may be moved only after name and value have been
    // copied out.
    line.text = std::move(text);
    return line;
}

// A final LF adds no empty line: "a\nb\n" gives two lines, "a\n\nb" three.
ProfileFile ProfileFile::FromText(std::string_view text) {
    ProfileFile profile;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        profile.m_lines.push_back(ParseLine(std::string(line)));
        start = end + 1;
    }
    return profile;
}

ProfileFile::LoadResult ProfileFile::Load(const std::string& fileName, ProfileFile& profile) {
    // Clearing first means that Missing and Failed both leave an empty profile, so only the result
    // tells a caller whether a file was there.
    profile = ProfileFile();
    std::string content;
    // The settings file lives in the user's data folder, as their own file, never a link.
    switch (RegularFileText::Read(fileName, content, RegularFileText::Whose::OwnOnly)) {
    case RegularFileText::Result::Missing:
    case RegularFileText::Result::NoDirectory:
        return LoadResult::Missing;
    case RegularFileText::Result::Failed:
        return LoadResult::Failed;
    case RegularFileText::Result::Read:
        break;
    }
    profile = FromText(content);
    return LoadResult::Loaded;
}

std::size_t ProfileFile::FindSection(std::string_view section) const {
    std::string_view wanted = Trim(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && CaseFold::Equal(m_lines[i].name, wanted))
            return i;
    return npos;
}

// With headers at 0 and 4 in a list of 7 lines, the ends are 4 and 7.
std::size_t ProfileFile::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

std::size_t ProfileFile::FindKey(std::size_t header, std::string_view key) const {
    std::string_view wanted = Trim(key);
    std::size_t end = SectionEnd(header);
    // Stopping at the section's end keeps a key of the same name in a later section from matching.
    for (std::size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Entry && CaseFold::Equal(m_lines[i].name, wanted))
            return i;
    return npos;
}

bool ProfileFile::Find(std::string_view section, std::string_view key, std::string& value) const {
    std::size_t header = FindSection(section);
    if (header == npos)
        return false;
    std::size_t line = FindKey(header, key);
    if (line == npos)
        return false;
    value = m_lines[line].value;
    return true;
}

std::vector<std::string> ProfileFile::SectionNames() const {
    std::vector<std::string> names;
    // A header counts only if a search for its name leads back to it: with "[A]" at 0 and "[a]" at
    // 3, the second finds 0 and is left out.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::Section && FindSection(m_lines[i].name) == i)
            names.push_back(m_lines[i].name);
    return names;
}

std::vector<std::string> ProfileFile::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    std::size_t header = FindSection(section);
    if (header == npos)
        return names;
    std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == Kind::Entry && FindKey(header, m_lines[i].name) == i)
            names.push_back(m_lines[i].name);
    return names;
}

// Section and key are judged trimmed because SetValue writes them trimmed. The value is judged as
// given, since it is written unchanged and a line break in it would start another line.
bool ProfileFile::IsWritable(std::string_view section, std::string_view key,
                             std::string_view value) {
    std::string_view s = Trim(section);
    std::string_view k = Trim(key);
    if (s.empty() || HasLineBreak(s) || s.find(']') != npos)
        return false;
    if (k.empty() || HasLineBreak(k) || k.find('=') != npos || k.front() == '[')
        return false;
    return !HasLineBreak(value);
}

bool ProfileFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    std::string_view s = Trim(section);
    std::string_view k = Trim(key);
    std::size_t header = FindSection(s);
    if (header == npos) {
        // A blank line sets the new section apart, unless the list is empty or already ends with
        // one.
        if (!m_lines.empty() && !IsBlank(m_lines.back().text))
            m_lines.push_back(ParseLine(""));
        m_lines.push_back(ParseLine("[" + std::string(s) + "]"));
        m_lines.push_back(ParseLine(std::string(k) + "=" + std::string(value)));
        return true;
    }
    std::size_t line = FindKey(header, k);
    if (line != npos) {
        // The key keeps the spelling it has in the file.
        std::string text = m_lines[line].name + "=" + std::string(value);
        // The whole line is compared, not just the value: setting "a = 1" to "1" rewrites it as
        // "a=1" and counts as a change.
        if (text == m_lines[line].text)
            return false;
        m_lines[line] = ParseLine(std::move(text));
        return true;
    }
    // New keys follow the section's last non-blank line, ahead of the gap before the next.
    std::size_t at = SectionEnd(header);
    // With a header at 0, an entry at 1, a blank at 2 and the next header at 3, the new key goes
    // in at 2. The bound keeps it below its own header even when the section holds only blanks.
    while (at > header + 1 && IsBlank(m_lines[at - 1].text))
        --at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at),
                   ParseLine(std::string(k) + "=" + std::string(value)));
    return true;
}

bool ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
    std::size_t header = FindSection(section);
    if (header == npos)
        return false;
    std::size_t line = FindKey(header, key);
    if (line == npos)
        return false;
    // Only the first match goes; a later duplicate in the section then becomes the one Find
    // returns.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(line));
    return true;
}

bool ProfileFile::DeleteSection(std::string_view section) {
    std::size_t header = FindSection(section);
    if (header == npos)
        return false;
    // Comments and blank lines up to the next header go with the section.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    return true;
}

std::string ProfileFile::Serialize() const {
    std::string out;
    for (const Line& line : m_lines) {
        // The text goes out as it was read, so spacing and quotes in untouched lines survive.
        out += line.text;
        out += "\r\n";
    }
    return out;
}

bool ProfileFile::Save(const std::string& fileName) const {
    // A new file is its owner's alone: the program's settings sit beside its history.
    return AtomicFile::Replace(fileName, Serialize(), 0600);
}
