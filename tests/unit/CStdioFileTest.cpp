/*
 * Checks how CStdioFile cuts a file into lines and where it leaves the file position. The table
 * rows write a file byte for byte, read it back until ReadString returns false and compare the
 * whole list of lines. Two further tests follow single calls: one at the end of the file, one
 * mixing ReadString with Read, Write and SeekToEnd. The tests share one file path under the test
 * root, and each writes the file anew before opening it.
 */
#include "platform/CStdioFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::string TestFile() {
    return testenv::Root() + "/lines.txt";
}

std::vector<std::string> ReadAllLines(UINT type) {
    CStdioFile file;
    std::vector<std::string> lines;
    // The marker line keeps a failed open apart from an empty file, which gives an empty list.
    if (!file.Open(TestFile().c_str(), CFile::modeRead | CFile::shareExclusive | type))
        return {"<not opened>"};
    CString line;
    // A last line without an end still returns true; false comes only when no bytes are left.
    while (file.ReadString(line))
        lines.push_back(line.str());
    return lines;
}

struct ReadRow {
    std::string name;
    std::string content;
    UINT type;
    std::vector<std::string> lines;
};

// Without this a failing row would print its content, up to 100000 bytes of it.
void PrintTo(const ReadRow& row, std::ostream* os) {
    *os << row.name;
}

class CStdioFileReadString : public ::testing::TestWithParam<ReadRow> {};

TEST_P(CStdioFileReadString, SplitsLinesAsTheFileHasThem) {
    const ReadRow& row = GetParam();
    ASSERT_TRUE(testenv::WriteFile(TestFile(), row.content));
    EXPECT_EQ(ReadAllLines(row.type), row.lines);
}

std::vector<ReadRow> ReadRows() {
    const std::string longLine(100000, 'x');
    // The CR of this line is the last byte of the first buffer, its LF the first of the next.
    const std::string straddling(64 * 1024 - 1, 'y');
    // In text mode a CR is dropped only directly before an LF: "a\rb\r\r\n" loses its last CR and
    // gives "a\rb\r". Binary mode splits at LF too but keeps the CR. The rows with NUL bytes need
    // the s suffix, or the literal would end at the first one.
    return {
        {"EmptyFile", "", CFile::typeText, {}},
        {"CrLf", "a\r\nbc\r\n", CFile::typeText, {"a", "bc"}},
        {"LfOnly", "a\nbc\n", CFile::typeText, {"a", "bc"}},
        {"LastLineWithoutEnd", "a\r\nbc", CFile::typeText, {"a", "bc"}},
        {"DefaultIsText", "a\r\n", 0, {"a"}},
        {"EmptyLines", "\n\r\n\nz", CFile::typeText, {"", "", "", "z"}},
        {"CrNotBeforeLfStays", "a\rb\r\r\n", CFile::typeText, {"a\rb\r"}},
        {"BinaryKeepsCr", "a\r\nb\n", CFile::typeBinary, {"a\r", "b"}},
        {"NulBytesKept", "a\0b\r\n\0\n"s, CFile::typeText, {"a\0b"s, "\0"s}},
        {"Cp936BytesKept",
         "\xc9\xe8\xd6\xc3\r\n\x81\xff\x80\n",
         CFile::typeText,
         {"\xc9\xe8\xd6\xc3", "\x81\xff\x80"}},
        {"LineOf100000Bytes", longLine + "\r\nnext", CFile::typeText, {longLine, "next"}},
        {"CrLfAcrossBuffers", straddling + "\r\nnext\r\n", CFile::typeText, {straddling, "next"}},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, CStdioFileReadString, ::testing::ValuesIn(ReadRows()),
                         [](const auto& info) { return info.param.name; });

TEST(CStdioFileTest, ReadStringAtTheEndEmptiesTheLine) {
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "only"));
    CStdioFile file;
    ASSERT_TRUE(file.Open(TestFile().c_str(), CFile::modeRead | CFile::typeText));
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "only");
    // The failed read must also clear the text left in `line` by the call before it.
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
}

TEST(CStdioFileTest, ReadAheadDoesNotMoveTheFilePosition) {
    ASSERT_TRUE(testenv::WriteFile(TestFile(), "first\r\nsecond\r\nthird\r\n"));
    CStdioFile file;
    ASSERT_TRUE(file.Open(TestFile().c_str(),
                          CFile::modeReadWrite | CFile::typeText | CFile::shareExclusive));
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    char raw[8] = {};
    // "first\r\n" takes offsets 0 to 6, so these six bytes are 7 to 12 and the position is then
    // 13.
    ASSERT_EQ(file.Read(raw, 6), 6u);
    EXPECT_EQ(std::string(raw, 6), "second");
    // Writing after a read lands right after what was handed out, not after the read-ahead.
    ASSERT_TRUE(file.Write("!!", 2));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "third");
    // "!!" replaced the CR LF at 13 and 14, so the length is still 22 and "second!!third" has
    // become one line.
    EXPECT_EQ(file.SeekToEnd(), 22u);
    ASSERT_TRUE(file.Write("fourth\r\n", 8));
    file.Close();
    EXPECT_EQ(testenv::ReadFile(TestFile()), "first\r\nsecond!!third\r\nfourth\r\n");
}

} // namespace
