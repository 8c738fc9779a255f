/*
 * Serves lines and raw bytes from one read-ahead buffer, in which m_pos to m_end is the part
 * fetched but not yet handed out. ReadString refills it through Fill, while Read drains it and
 * then goes to the file directly. The file's own position thus runs ahead of the caller's by m_end
 * - m_pos, and Write and Seek make up for that before they move on.
 */
#include "CStdioFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
constexpr std::size_t BufferSize = 64 * 1024;
}

// Overwrites the buffer, so it may run only once m_pos has reached m_end.
bool CStdioFile::Fill() {
    if (m_buffer.size() != BufferSize)
        m_buffer.resize(BufferSize);
    m_pos = 0;
    m_end = CFile::Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    return m_end > 0;
}

void CStdioFile::DropReadAhead() {
    std::size_t unread = m_end - m_pos;
    m_pos = m_end = 0;
    // With 100 bytes fetched and 30 handed out the file goes back 70, so a write lands right after
    // the last byte the caller got.
    if (unread > 0)
        CFile::Seek(-static_cast<std::int64_t>(unread), current);
}

BOOL CStdioFile::ReadString(CString& line) {
    std::string text;
    bool readAny = false;
    bool endedByLf = false;
    // Long lines are gathered buffer by buffer, so no length is too long.
    while (m_pos < m_end || Fill()) {
        const char* from = m_buffer.data() + m_pos;
        std::size_t available = m_end - m_pos;
        readAny = true;
        const void* lf = std::memchr(from, '\n', available);
        if (lf) {
            std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
            text.append(from, length);
            m_pos += length + 1;
            endedByLf = true;
            break;
        }
        text.append(from, available);
        m_pos = m_end;
    }
    if (!readAny) {
        line.Empty();
        return FALSE;
    }
    // Tested on the gathered text, not the buffer, so a CR and LF split between two fills still
    // match. A CR at the end of an unterminated last line stays.
    if (endedByLf && TextMode() && !text.empty() && text.back() == '\r')
        text.pop_back();
    line = CString(std::move(text));
    return TRUE;
}

UINT CStdioFile::Read(void* buffer, UINT count) {
    if (!buffer)
        return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t fromBuffer = std::min<std::size_t>(count, m_end - m_pos);
    if (fromBuffer > 0) {
        std::memcpy(out, m_buffer.data() + m_pos, fromBuffer);
        m_pos += fromBuffer;
    }
    if (fromBuffer == count)
        return count;
    return static_cast<UINT>(fromBuffer) +
           CFile::Read(out + fromBuffer, count - static_cast<UINT>(fromBuffer));
}

bool CStdioFile::Write(const void* buffer, UINT count) {
    DropReadAhead();
    return CFile::Write(buffer, count);
}

std::uint64_t CStdioFile::Seek(std::int64_t offset, UINT from) {
    // A relative move counts from the caller's place: with 70 bytes unread, +10 becomes -60.
    if (from == current)
        offset -= static_cast<std::int64_t>(m_end - m_pos);
    m_pos = m_end = 0;
    return CFile::Seek(offset, from);
}

void CStdioFile::Close() {
    m_pos = m_end = 0;
    CFile::Close();
}
