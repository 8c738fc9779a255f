/*
 * Starts another program in this process and finds the folder of the running one.
 */
#include "ReplaceProcess.h"

#include "Kernel.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::string ReplaceProcess(const std::string& program, const std::vector<std::string>& args) {
    // The pointers borrow from program and args, which outlive the call. execv needs the closing
    // null and does not write to the strings, so the casts are sound.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    return std::strerror(errno);
}

bool ExecutableDirectory(std::string& directory) {
    std::string path(4096, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path cut to fit would name some other folder.
    if (length == 0 || length >= path.size() - 1)
        return false;
    path.resize(length);
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    // "/opt/app/bin" gives "/opt/app/".
    directory = path.substr(0, slash + 1);
    return true;
}
