// Starting the control centre with the browser: when the host starts, no copy runs and the
// stored setting asks for it, Velmora is started on its own, so that closing the browser
// does not end it, and the way the menu entry starts it (`velmora-setup start`), so that a
// new user's first start registers the data folder as well.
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

    // The velmora-setup to run, first found: `fromEnvironment` (VELMORA_SETUP_PROGRAM) when it
    // is an absolute path, then `fromOwnDirectory` taken from `ownDirectory` (the install's
    // velmora-setup as seen from the host's folder, so that an install anywhere finds its
    // own). Only a regular file with an execute bit counts. Empty when none does.
    static std::string ChooseSetup(const char* fromEnvironment, const std::string& ownDirectory,
                                   const std::string& fromOwnDirectory);

    // The whole step as the host runs it at start. Says on standard error what it did
    // not manage; never fails the host.
    static void StartIfWanted();
};
