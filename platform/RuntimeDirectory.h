// The per-user directory that holds the named objects of the layer.
#pragma once

#include <string>

class RuntimeDirectory {
public:
    // $XDG_RUNTIME_DIR when set (absolute), else velmora-<uid> under $TMPDIR or /tmp,
    // created 0700. False when the directory is missing, not a directory, a symbolic
    // link, not owned by the effective user, or writable by group or others.
    static bool Get(std::string& path);

    // The same directory opened as a descriptor (O_DIRECTORY, close-on-exec) and checked
    // again on the descriptor, so that names are resolved inside the very directory that
    // passed the checks. -1 when it is refused. The caller closes it.
    static int Open();
};
