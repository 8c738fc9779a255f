// Tells one version of a file from another without reading it, from one stat: a replace by
// rename changes its inode, a write its size or its times. Cheap enough for a timer.
#pragma once

#include <string>

class FileStamp {
public:
    // The stamp of what is under `path` now; a missing or unreadable file has the empty one.
    static FileStamp Of(const std::string& path);

    bool Exists() const { return m_exists; }
    bool operator==(const FileStamp&) const = default;

private:
    bool m_exists = false;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    long long m_size = 0;
    long long m_modified = 0; // nanoseconds since the epoch
    long long m_changed = 0;
};
