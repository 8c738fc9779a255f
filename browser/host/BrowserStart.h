// Starting the control centre with the browser: when the host starts, no copy runs and the
// stored setting asks for it, velmora is started on its own, so that closing the browser
// does not end it.
#pragma once

#include <string>

class BrowserStart {
public:
    // GENERAL/StartWithIE in option.ini of the registered install directory; 1 when the
    // directory, the file or the key is missing, as the control centre reads it.
    static int StoredSetting();

    // Only a setting of exactly 1 starts it, and never while a copy runs.
    static bool ShouldStart(bool velmoraRunning, int setting) {
        return !velmoraRunning && setting == 1;
    }

    // The program to start, first found: `fromEnvironment` (VELMORA_PROGRAM) when it is an
    // absolute path, "velmora" in `ownDirectory`, `fromOwnDirectory` taken from there (the
    // install's bindir as seen from the host's folder), then `installed`. Only a regular
    // file with an execute bit counts. Empty when none does.
    static std::string ChooseProgram(const char* fromEnvironment, const std::string& ownDirectory,
                                     const std::string& fromOwnDirectory,
                                     const std::string& installed);

    // The whole step as the host runs it at start. Says on standard error what it did
    // not manage; never fails the host.
    static void StartIfWanted();
};
