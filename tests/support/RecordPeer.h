// The browser side of the shared record, played inside a test process: opens the section and
// mutex of the current runtime directory and reads or writes them under the mutex.
#pragma once

#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "channel/SharedLock.h"

#include <algorithm>
#include <cstring>
#include <string>

class RecordPeer {
public:
    static constexpr std::size_t Size = sizeof(ControlBlock);

    // Creates the section and mutex when they do not exist yet.
    bool Open() { return m_block.Create("Varnel", Size); }
    bool IsOpen() const { return m_block.GetView() != nullptr; }

    // All 216 bytes, copied under the mutex.
    std::string Bytes() {
        SharedLock lock(m_block);
        const char* view = static_cast<const char*>(m_block.GetView());
        return view ? std::string(view, Size) : std::string();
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
        SharedLock lock(m_block);
        char* view = static_cast<char*>(m_block.GetView());
        if (view && offset + bytes.size() <= Size)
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
