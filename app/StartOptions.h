// What the program answers before it starts: --help and --version, and the notice that no
// data folder is registered.
#pragma once

#include <cstdio>

namespace StartOptions {

// When the arguments ask for the usage or the version, prints it to `out` and returns true:
// the program then ends with status 0 without starting. Any other argument is left alone.
bool Answer(int argc, char** argv, std::FILE* out);

// When no usable data folder is registered, tells on `err`, once, what is missing and the
// command that fixes it; returns whether it had to. The program runs on either way.
bool NoticeMissingDataFolder(std::FILE* err);

} // namespace StartOptions
