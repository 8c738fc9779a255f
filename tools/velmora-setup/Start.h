// `velmora-setup start [ARGS...]`: the menu entry's way in. Registers the user's default data
// folder when none is registered yet, then runs velmora, found beside this program, in this
// process's place with ARGS.
#pragma once

int Start(int argc, char** argv);

// Stores DIR, created if needed, as the install path; 0 or the command's exit status.
int InstallPath(const char* dirArgument);
