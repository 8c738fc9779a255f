// The title of the control centre's main window. Peers rely on it: a running copy holds the
// title's lock from the moment its window exists, and that lock is how a peer tells whether
// Velmora runs and how a second copy knows to end.
#pragma once

constexpr char MainWindowTitle[] = "Velmora";
