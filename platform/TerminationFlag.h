// SIGTERM, SIGINT and SIGHUP as a request to finish: the signal sets a flag and cuts a
// pending wait short (no automatic restart), and the program ends at its own pace.
#pragma once

class TerminationFlag {
public:
    static void Install();
    static bool Raised();
};
