// A CFile read line by line. Text mode (the default, unless typeBinary is given) drops the
// CR of a CR LF line end; Read and Write move bytes untranslated and keep their place among
// the lines.
#pragma once

#include "CFile.h"
#include "CString.h"

#include <vector>

class CStdioFile : public CFile {
public:
    CStdioFile() = default;

    // One line of any length, without its line end. A last line without a line end is
    // still a line; FALSE (and an empty `line`) only when nothing is left to read.
    BOOL ReadString(CString& line);

    UINT Read(void* buffer, UINT count) override;
    bool Write(const void* buffer, UINT count) override;
    std::uint64_t Seek(std::int64_t offset, UINT from) override;
    void Close() override;

private:
    bool TextMode() const { return (OpenFlags() & typeBinary) == 0; }
    bool Fill();
    // Moves the file position back over bytes read ahead but not yet handed out.
    void DropReadAhead();

    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
};
