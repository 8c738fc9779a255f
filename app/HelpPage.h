// The help page: "help.htm" beside the executable, whatever the current directory.
#pragma once

class HelpPage {
public:
    static void Open();
};
