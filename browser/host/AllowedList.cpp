#include "AllowedList.h"

#include "platform/CodePage936.h"
#include "settings/DataFiles.h"
#include "settings/InstallPath.h"

#include <filesystem>
#include <fstream>
#include <system_error>

std::vector<std::string> AllowedList::Parse(const std::string& cp936Text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < cp936Text.size()) {
        std::size_t end = cp936Text.find('\n', start);
        const std::size_t next = end == std::string::npos ? cp936Text.size() : end + 1;
        if (end == std::string::npos)
            end = cp936Text.size();
        if (end > start && cp936Text[end - 1] == '\r')
            --end;
        const std::string line = cp936Text.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(CodePage936::ToUtf8(line));
        start = next;
    }
    return lines;
}

std::vector<std::string> AllowedList::ReadFrom(const std::string& directory) {
    std::ifstream in(DataFiles::AllowedList(CString(directory.c_str())).str(), std::ios::binary);
    if (!in)
        return {};
    std::string text(MaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return Parse(text);
}

std::vector<std::string> AllowedList::Read(std::string& directory) {
    directory.clear();
    CString registered;
    if (!InstallPath::Read(registered))
        return {};
    directory = registered.str();
    return ReadFrom(directory);
}

std::string AllowedList::Stamp(const std::string& directory) {
    namespace fs = std::filesystem;
    if (directory.empty())
        return {};
    std::error_code ec;
    const fs::path file = DataFiles::AllowedList(CString(directory.c_str())).str();
    const auto time = fs::last_write_time(file, ec);
    if (ec)
        return {};
    const auto size = fs::file_size(file, ec);
    if (ec)
        return {};
    return std::to_string(time.time_since_epoch().count()) + "/" + std::to_string(size);
}
