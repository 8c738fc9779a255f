// The data folder Velmora keeps option.ini, WhiteList.txt and Log.txt in, as the installer's
// tool registers and shows it.
#pragma once

class DataFolder {
public:
    // `velmora-setup install-path DIR`: creates DIR if needed, registers its absolute path,
    // then registers the web browser as `web-browser` does. 0, or 1 with a message.
    static int Register(const char* dirArgument);

    // `velmora-setup show`: prints the registered path as stored. 0, or 1 when none is.
    static int Show();

    // A first start's step: when nothing is registered yet, creates the user's default
    // folder (mode 0700) and registers it. Says on standard error what failed; the program
    // started next says what it lacks.
    static void RegisterDefaultIfNone();
};
