// Every test runs with its own runtime, config, data and install directories in a
// fresh temporary folder, set up before the test and removed after it, so tests never
// touch the user's files and can run in any order.
#pragma once

#include <string>

namespace testenv {

// The temporary root of the running test and its well-known subfolders.
const std::string& Root();
std::string RuntimeDir(); // $XDG_RUNTIME_DIR, mode 0700
std::string ConfigDir();  // $XDG_CONFIG_HOME
std::string DataDir();    // $XDG_DATA_HOME
std::string InstallDir(); // an empty folder a test may register as the install path

// Writes `content` to `path`, creating parent folders; returns false on failure.
bool WriteFile(const std::string& path, const std::string& content);
// Whole content of a file, or an empty string when it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// Sets an environment variable for the rest of the current test only.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

} // namespace testenv
