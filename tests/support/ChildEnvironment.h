// The environment of a program an end-to-end test starts: the test's own runtime, config,
// data and home directories, Qt's offscreen platform, a fixed zone and locale.
#pragma once

#include "support/TestEnvironment.h"

#include <map>
#include <string>

inline std::map<std::string, std::string> ChildEnvironment() {
    return {
        {"XDG_RUNTIME_DIR", testenv::RuntimeDir()},
        {"XDG_CONFIG_HOME", testenv::ConfigDir()},
        {"XDG_DATA_HOME", testenv::DataDir()},
        {"HOME", testenv::Root() + "/home"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"TZ", "UTC"},
        {"LC_ALL", "C.UTF-8"},
    };
}
