/*
 * Loads the allowed list from the registered directory and hands it on as UTF-8 entries. Read also
 * gives back the directory it used, which the caller can pass to Stamp to learn whether the file
 * has changed since. A missing directory or file leads to an empty result and not to an error,
 * while a folder refused for its owner or its permissions is reported on standard error.
 */
#include "AllowedList.h"

#include "platform/CodePage936.h"
#include "platform/PrivateDirectory.h"
#include "settings/AllowedListFile.h"
#include "settings/DataFiles.h"
#include "settings/InstallPath.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Once per run: the folder is looked at again at every look, and it stays refused until the
// user mends it.
void TellOfARefusedFolder() {
    static bool told = false;
    std::string value;
    // With nothing stored no folder was refused, so nothing is said and told stays false for a
    // later look.
    if (told || !InstallPath::Stored(value))
        return;
    switch (PrivateDirectory::Check(value)) {
    case PrivateDirectory::Standing::OthersMayWrite:
        std::fprintf(stderr,
                     "velmora-host: the registered data folder %s is not used: other users "
                     "can write in it (chmod go-w mends it)\n",
                     value.c_str());
        break;
    case PrivateDirectory::Standing::OthersOwn:
        std::fprintf(stderr,
                     "velmora-host: the registered data folder %s is not used: it belongs "
                     "to another user\n",
                     value.c_str());
        break;
    case PrivateDirectory::Standing::Usable:
    case PrivateDirectory::Standing::Unusable:
        // Leaves told unset, so that a folder whose permissions go wrong later in the run is still
        // reported.
        return;
    }
    told = true;
}

} // namespace

std::vector<std::string> AllowedList::Entries(const std::vector<CString>& lines) {
    std::vector<std::string> entries;
    for (const CString& line : lines)
        if (line.str().find_first_not_of(" \t") != std::string::npos)
            entries.push_back(CodePage936::ToUtf8(line.str()));
    return entries;
}

std::vector<std::string> AllowedList::ReadFrom(const std::string& directory) {
    std::vector<CString> lines;
    AllowedListFile::Load(DataFiles::AllowedList(CString(directory.c_str())), lines,
                          AllowedListFile::Hold::Unlocked);
    return Entries(lines);
}

std::vector<std::string> AllowedList::Read(std::string& directory) {
    // Cleared before the lookup, so that a failed one cannot leave the directory of an earlier
    // call behind.
    directory.clear();
    CString registered;
    if (!InstallPath::Read(registered)) {
        TellOfARefusedFolder();
        return {};
    }
    directory = registered.str();
    return ReadFrom(directory);
}

std::string AllowedList::Stamp(const std::string& directory) {
    namespace fs = std::filesystem;
    if (directory.empty())
        return {};
    // The error_code overloads do not throw: a file that vanishes between the two calls gives an
    // empty stamp.
    std::error_code ec;
    const fs::path file = DataFiles::AllowedList(CString(directory.c_str())).str();
    const auto time = fs::last_write_time(file, ec);
    if (ec)
        return {};
    const auto size = fs::file_size(file, ec);
    if (ec)
        return {};
    // Time and size together also catch a rewrite within one tick of the file clock, if the length
    // changed. A file of 42 bytes gives a stamp ending in "/42".
    return std::to_string(time.time_since_epoch().count()) + "/" + std::to_string(size);
}
