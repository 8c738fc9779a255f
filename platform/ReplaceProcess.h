// Running another program in this process's place.
#pragma once

#include <string>
#include <vector>

// Replaces the running program by `program` (an absolute path) with `args` as its arguments
// after argv[0], which is `program`. Returns only on failure, with the error's text.
std::string ReplaceProcess(const std::string& program, const std::vector<std::string>& args);

// The folder of the running program's executable, with a trailing slash; false when the
// system cannot tell.
bool ExecutableDirectory(std::string& directory);
