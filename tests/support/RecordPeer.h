// The browser side of the shared record, played inside a test process: opens the section and
// mutex of the current runtime directory and reads or writes them under the mutex. Every wait
// for the mutex is bounded: a program that never lets go fails the test with a message
// instead of hanging it.
#pragma once

#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

// Holds the record's mutex for one scope, waiting at most `timeout` for it.
class BoundedLock {
public:
    static constexpr DWORD DefaultTimeout = 10000;
    explicit BoundedLock(CSharedBlock& block, DWORD timeout = DefaultTimeout)
        : m_block(block), m_owned(block.Acquire(timeout)) {
        if (!m_owned && block.GetView())
            ADD_FAILURE() << "the record's mutex was not free within " << timeout << " ms";
    }
    ~BoundedLock() {
        if (m_owned)
            m_block.Unlock();
    }
    BoundedLock(const BoundedLock&) = delete;
    BoundedLock& operator=(const BoundedLock&) = delete;
    bool Owned() const { return m_owned; }

private:
    CSharedBlock& m_block;
    bool m_owned;
};

class RecordPeer {
public:
    static constexpr std::size_t Size = sizeof(ControlBlock);

    // Creates the section and mutex when they do not exist yet.
    bool Open() { return m_block.Create("Varnel", Size); }
    bool IsOpen() const { return m_block.GetView() != nullptr; }

    // All 216 bytes, copied under the mutex.
    std::string Bytes() {
        BoundedLock lock(m_block);
        const char* view = static_cast<const char*>(m_block.GetView());
        return view && lock.Owned() ? std::string(view, Size) : std::string();
    }
    ControlBlock Read() {
        ControlBlock block{};
        const std::string bytes = Bytes();
        if (bytes.size() == Size)
            std::memcpy(&block, bytes.data(), Size);
        return block;
    }

    // Writes `bytes` at `offset`, under the mutex, whatever the field holds.
    void Write(std::size_t offset, const std::string& bytes) {
        BoundedLock lock(m_block);
        char* view = static_cast<char*>(m_block.GetView());
        if (view && lock.Owned() && offset + bytes.size() <= Size)
            std::memcpy(view + offset, bytes.data(), bytes.size());
    }
    void WriteAll(const ControlBlock& block) {
        Write(0, std::string(reinterpret_cast<const char*>(&block), Size));
    }

    // A report as the protocol places it: the text, then zero bytes up to byte 199. A text
    // of 200 bytes fills the field with no zero byte at all.
    void PlaceReport(const std::string& text) {
        std::string field(ReportTextSize, '\0');
        std::copy_n(text.begin(), std::min(text.size(), ReportTextSize), field.begin());
        Write(0, field);
    }

    // The text field up to its first zero byte (at most 200 bytes).
    std::string ReportText() {
        const std::string bytes = Bytes();
        return bytes.substr(0, strnlen(bytes.data(), ReportTextSize));
    }

    CSharedBlock& Block() { return m_block; }

private:
    CSharedBlock m_block;
};
