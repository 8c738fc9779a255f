// Reading and writing the standard pipes of a process that a browser started: waits that a
// signal can cut short, whole writes, and no death by a closed reader.
#pragma once

#include <cstddef>
#include <string>

class PipeIo {
public:
    enum class Wait { Readable, TimedOut, Interrupted, Failed };

    // Waits at most `timeoutMs` (0: just looks) for `fd` to have data or reach its end.
    static Wait WaitReadable(int fd, int timeoutMs);

    // Reads what is there, at most `size` bytes: the count, 0 at the end of the input, -1
    // on an error (a signal that cut the read short included; errno tells).
    static long ReadSome(int fd, char* buffer, std::size_t size);

    // Writes every byte, going on after signals and partial writes. False when the reader
    // has gone or the write fails.
    static bool WriteAll(int fd, const std::string& bytes);

    // A write to a pipe whose reader has gone then fails with EPIPE instead of ending the
    // process.
    static void IgnoreBrokenPipe();
};
