// `velmora-setup start [ARGS...]`: the way in of the menu entry and of the browser's host.
#pragma once

class StartCommand {
public:
    // Registers the user's default data folder when none is registered yet, then runs the
    // velmora beside this program in this process's place with ARGS (argv[2] on). Returns
    // only when velmora could not be run: 1, with a message.
    static int Run(int argc, char** argv);
};
