// Whole-file replacement that a crash or a concurrent reader never sees half done.
#pragma once

#include <string>

class AtomicFile {
public:
    // Writes `content` to a new file beside `path`, flushes it to disk and renames it over
    // `path`. On any failure the temporary is removed, the old file stays whole and the
    // result is false. An existing file keeps its permission bits; a new one gets `mode`
    // (less the umask): by default its owner's alone.
    static bool Replace(const std::string& path, const std::string& content, unsigned mode = 0600);

    // Removes the temporaries that writers of `path` which have since died left beside it
    // (killed between the write and the rename). Only for a caller that keeps out every other
    // writer of `path` meanwhile; a temporary of a writer still alive is left alone.
    static void RemoveStaleTemporaries(const std::string& path);
};
