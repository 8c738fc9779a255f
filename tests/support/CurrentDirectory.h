// Runs a scope with a folder as the current directory, where relative paths are found and
// where a command interpreter would leave the files its substitutions create; the previous
// directory comes back when the scope ends, also after a failed assertion.
#pragma once

#include <filesystem>
#include <system_error>

class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& dir)
        : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory() {
        std::error_code ec;
        std::filesystem::current_path(m_old, ec);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path m_old;
};
