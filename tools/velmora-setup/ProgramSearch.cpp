/*
 * Looks through the folders of PATH in order for a regular file with an execute bit set.
 */
#include "ProgramSearch.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

bool ProgramSearch::InPath(const char* name) {
    namespace fs = std::filesystem;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // Empty entries, as in "/bin::/usr/bin", are skipped, so the current folder is not
        // searched on their account.
        if (!dir.empty()) {
            std::error_code ec;
            const fs::path candidate = fs::path(dir) / name;
            // status follows symbolic links, so a link counts by the file it leads to.
            const fs::perms perms = fs::status(candidate, ec).permissions();
            if (!ec && fs::is_regular_file(candidate, ec) &&
                (perms & (fs::perms::owner_exec | fs::perms::group_exec |
                          fs::perms::others_exec)) != fs::perms::none)
                return true;
        }
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}
