// An INI ("profile") file held as its lines, so that a change rewrites one line and leaves
// everything else, unknown keys, comments and odd lines included, as it stood.
//
// Reading rules: section and key names match without regard to ASCII case; blanks around
// names and values are dropped; a value in matching double quotes loses them; a line without
// '=' outside a section header is ignored; when a section or a key appears twice, the first
// one counts and later duplicates are invisible; lines end at LF, a CR before it is dropped.
// Writing produces CR LF line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ProfileFile {
public:
    enum class LoadResult { Loaded, Missing, Failed };

    static ProfileFile FromText(std::string_view text);
    // Missing: no such file (an empty profile). Failed: it exists but cannot be read, is not
    // a regular file of the user's own, or is a link (never followed).
    static LoadResult Load(const std::string& fileName, ProfileFile& profile);

    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    // Distinct names in file order, each as first spelt.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Names or values that could not be read back as written (line breaks, '=' in a key,
    // ']' in a section, a key that looks like a section) are refused with false.
    static bool IsWritable(std::string_view section, std::string_view key, std::string_view value);
    // These return true when the text changed. SetValue expects IsWritable to hold.
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

    std::string Serialize() const;
    // Replaces the file atomically; false (and the file untouched) on any failure.
    bool Save(const std::string& fileName) const;

private:
    enum class Kind { Section, Entry, Other };
    struct Line {
        std::string text;
        Kind kind = Kind::Other;
        std::string name;  // section or key name, trimmed
        std::string value; // entry value, trimmed and unquoted
    };

    static Line ParseLine(std::string text);
    // Index of the first section header with this name, or npos.
    std::size_t FindSection(std::string_view section) const;
    // One past the last line of the section whose header is at `header`.
    std::size_t SectionEnd(std::size_t header) const;
    std::size_t FindKey(std::size_t header, std::string_view key) const;

    std::vector<Line> m_lines;
};
