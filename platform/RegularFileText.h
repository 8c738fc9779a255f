// The whole content of a regular file, read in one go, as the settings and registry files
// are read.
#pragma once

#include <string>

class RegularFileText {
public:
    enum class Result {
        Read,
        Missing,     // no such file
        NoDirectory, // a folder on the way is not a folder
        Failed,      // not a regular file, no permission, or a read error
    };
    enum class Whose {
        Anyone,  // a link under the name is followed
        OwnOnly, // the effective user's file, and a link under the name is refused (Failed)
    };
    // `content` holds the file's bytes after Read and is empty otherwise. A FIFO or a device
    // under the name is refused without waiting on it.
    static Result Read(const std::string& path, std::string& content, Whose whose = Whose::Anyone);
};
