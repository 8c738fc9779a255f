// Every benchmark runs in a private runtime, config, data and install directory, so it never
// meets the user's record or files, with one offscreen application for the windows.
#pragma once

#include <string>

namespace bench {

// Sets the environment up on first use and returns the private root folder.
const std::string& PrepareOnce();
// The install folder below the root.
std::string InstallDir();

} // namespace bench
