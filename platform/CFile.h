// A file opened for one operation, with the framework's open flags on POSIX files.
// Sharing with nobody is an exclusive flock taken at open, so a second opener fails
// while the first holds the file, as it would on the design's platform. A file it creates
// is its owner's alone (mode 0600, less the umask): the program's files hold the user's
// browsing history.
#pragma once

#include "WinTypes.h"

#include <cstdint>

class CFile {
public:
    static constexpr UINT modeRead = 0x0000;
    static constexpr UINT modeWrite = 0x0001;
    static constexpr UINT modeReadWrite = 0x0002;
    static constexpr UINT shareCompat = 0x0000;
    static constexpr UINT shareExclusive = 0x0010;
    static constexpr UINT shareDenyWrite = 0x0020;
    static constexpr UINT shareDenyRead = 0x0030;
    static constexpr UINT shareDenyNone = 0x0040;
    static constexpr UINT modeCreate = 0x1000;
    static constexpr UINT modeNoTruncate = 0x2000;
    static constexpr UINT typeText = 0x4000;
    static constexpr UINT typeBinary = 0x8000;
    // An addition of this layer: anything but a regular file (a FIFO, a device, a socket)
    // is refused. A symbolic link to a regular file is followed as always.
    static constexpr UINT osRegularFileOnly = 0x100000;
    // An addition of this layer: no lock at all, for a reader beside the file's own program,
    // which must never find the file held on its account. Only for reading.
    static constexpr UINT osNoLock = 0x200000;
    // An addition of this layer, for the files of the user's data folder: only a regular file
    // of the effective user, and a symbolic link under the name is refused, not followed
    // (nor is a file made through it).
    static constexpr UINT osOwnRegularFileOnly = 0x400000;

    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // FALSE when the file cannot be opened, is a directory, or another opener holds it
    // in a way the requested sharing does not allow. The open itself never waits (a FIFO
    // without a peer). `notFound`, when given, tells whether it failed because nothing
    // exists under the name.
    BOOL Open(LPCSTR fileName, UINT openFlags, bool* notFound = nullptr);
    // Bytes read; fewer than `count` only at the end of the file or on an error.
    virtual UINT Read(void* buffer, UINT count);
    // False when not every byte reached the file.
    virtual bool Write(const void* buffer, UINT count);
    // The new position from the start; 0 when the file is not open or the move fails.
    virtual std::uint64_t Seek(std::int64_t offset, UINT from);
    virtual std::uint64_t SeekToEnd() { return Seek(0, end); }
    std::uint64_t GetLength() const;
    // Cuts or extends the file to `length` bytes; false when that failed.
    bool SetLength(std::uint64_t length);
    virtual void Close();
    bool IsOpen() const { return m_fd >= 0; }

protected:
    UINT OpenFlags() const { return m_openFlags; }

private:
    int m_fd = -1;
    UINT m_openFlags = 0;
};
