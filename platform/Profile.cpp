#include "Profile.h"

#include "ProfileFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

DWORD CopyText(const std::string& text, LPSTR returned, DWORD size) {
    DWORD count = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::memcpy(returned, text.data(), count);
    returned[count] = '\0';
    return count;
}

// Names one after another, each ending in a zero, and one more zero at the end. A list that
// does not fit is cut and still ends in two zeros; the result is then size - 2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR returned, DWORD size) {
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
    }
    if (list.size() + 1 <= size) {
        std::memcpy(returned, list.data(), list.size());
        returned[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        returned[0] = '\0';
        return 0;
    }
    std::memcpy(returned, list.data(), size - 2);
    returned[size - 2] = '\0';
    returned[size - 1] = '\0';
    return size - 2;
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned,
                               DWORD size, LPCSTR fileName) {
    if (!returned || size == 0)
        return 0;
    ProfileFile profile;
    if (fileName)
        ProfileFile::Load(fileName, profile); // an unreadable file reads as an empty one
    if (!section)
        return CopyList(profile.SectionNames(), returned, size);
    if (!key)
        return CopyList(profile.KeyNames(section), returned, size);

    std::string value;
    if (!profile.Find(section, key, value)) {
        value = defaultValue ? defaultValue : "";
        value.erase(value.find_last_not_of(' ') + 1);
    }
    return CopyText(value, returned, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section || !fileName || !*fileName)
        return FALSE;
    if (key && value && !ProfileFile::IsWritable(section, key, value))
        return FALSE;
    ProfileFile profile;
    // Never replace a file whose content we could not see.
    if (ProfileFile::Load(fileName, profile) == ProfileFile::LoadResult::Failed)
        return FALSE;
    bool changed;
    if (!key)
        changed = profile.DeleteSection(section);
    else if (!value)
        changed = profile.DeleteKey(section, key);
    else
        changed = profile.SetValue(section, key, value);
    if (!changed)
        return TRUE;
    return profile.Save(fileName) ? TRUE : FALSE;
}
