// Feeds arbitrary bytes to the profile reader as an INI file and checks what it finds:
// every key it lists can be read, through the file API too, cut to the caller's buffer;
// writing the file back out and reading it again finds the same; and setting one value
// changes that value and no other.
#include "platform/CaseFold.h"
#include "platform/Profile.h"
#include "platform/ProfileFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Enough to reach every rule without making large inputs quadratic.
constexpr std::size_t kMaxNames = 16;

class InputFile {
public:
    InputFile() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_dir = pattern;
        m_path = m_dir + "/option.ini";
    }
    ~InputFile() {
        ::unlink(m_path.c_str());
        ::rmdir(m_dir.c_str());
    }
    const std::string& Path() const { return m_path; }
    void Write(std::string_view content) const {
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        if (!file)
            std::abort();
        if (!content.empty() &&
            std::fwrite(content.data(), 1, content.size(), file) != content.size())
            std::abort();
        std::fclose(file);
    }

private:
    std::string m_dir;
    std::string m_path;
};

const InputFile& File() {
    static InputFile file;
    return file;
}

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

using Entries = std::vector<std::pair<std::pair<std::string, std::string>, std::string>>;

Entries AllEntries(const ProfileFile& profile) {
    Entries entries;
    std::vector<std::string> sections = profile.SectionNames();
    sections.resize(std::min(sections.size(), kMaxNames));
    for (const std::string& section : sections) {
        std::vector<std::string> keys = profile.KeyNames(section);
        keys.resize(std::min(keys.size(), kMaxNames));
        for (const std::string& key : keys) {
            std::string value;
            Check(profile.Find(section, key, value));
            entries.push_back({{section, key}, value});
        }
    }
    return entries;
}

bool HasZero(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const ProfileFile profile = ProfileFile::FromText(input);
    const Entries entries = AllEntries(profile);

    // The file API sees what the parser sees, cut to a 256-byte buffer.
    File().Write(input);
    for (const auto& [name, value] : entries) {
        if (HasZero(name.first) || HasZero(name.second))
            continue;
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        DWORD count = GetPrivateProfileStringA(name.first.c_str(), name.second.c_str(), "", buffer,
                                               sizeof buffer, File().Path().c_str());
        Check(count == std::min<std::size_t>(value.size(), 255));
        Check(std::memcmp(buffer, value.data(), count) == 0 && buffer[count] == '\0');
    }
    char list[64];
    DWORD listed =
        GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, File().Path().c_str());
    // A whole list ends in its last name's zero and one more; a cut one in two zeros.
    Check(listed < sizeof list && list[listed] == '\0');
    Check(listed == 0 || list[listed - 1] == '\0' ||
          (listed + 1 < sizeof list && list[listed + 1] == '\0'));

    // What is written out reads back the same.
    Check(AllEntries(ProfileFile::FromText(profile.Serialize())) == entries);

    // Setting one value changes that one only.
    std::string section = entries.empty() ? "FUZZ" : entries.front().first.first;
    std::string value = "v" + std::to_string(size);
    if (ProfileFile::IsWritable(section, "FuzzKey", value)) {
        ProfileFile changed = profile;
        changed.SetValue(section, "FuzzKey", value);
        std::string read;
        Check(changed.Find(section, "fuzzkey", read) && read == value);
        for (const auto& [name, old] : entries) {
            std::string now;
            bool same = changed.Find(name.first, name.second, now) && now == old;
            Check(same || (CaseFold::Equal(name.first, section) &&
                           CaseFold::Equal(name.second, "FuzzKey")));
        }
    }
    return 0;
}
