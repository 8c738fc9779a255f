// The shared record's byte layout and the reader that takes raw records apart.
#include "channel/ControlBlock.h"
#include "channel/ControlBlockReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

TEST(ControlBlockTest, FieldsLandOnTheirWireBytes) {
    ControlBlock block;
    // Clears the padding as well, so the byte left unset below has a known value.
    std::memset(&block, 0, sizeof block);
    std::strcpy(block.reportText, "http://ad.example/");
    // Four different bytes make the order visible: the lowest, 0x04, must come first, at offset
    // 200.
    block.disabled = 0x01020304;
    block.startWithIE = -2;
    block.hotkeyIndex = 3;
    block.listReloaded = 1;
    block.padding[0] = 0xA1;
    // padding[1] stays 0 between two marked bytes, so a shift by one would show at offset 214.
    block.padding[2] = 0xA3;
    // 200 bytes of text, three 4-byte integers, one flag byte and three padding bytes make 216.
    unsigned char bytes[216];
    std::memcpy(bytes, &block, sizeof bytes);

    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes)), "http://ad.example/");
    const unsigned char disabled[] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(bytes + 200, disabled, 4), 0);
    const unsigned char minusTwo[] = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes + 204, minusTwo, 4), 0);
    const unsigned char three[] = {3, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes + 208, three, 4), 0);
    EXPECT_EQ(bytes[212], 1);
    EXPECT_EQ(bytes[213], 0xA1);
    EXPECT_EQ(bytes[214], 0);
    EXPECT_EQ(bytes[215], 0xA3);

    // The reader gets the very bytes checked above, so its offsets must agree with the struct's
    // layout.
    ControlBlockReader::Fields fields;
    ASSERT_TRUE(ControlBlockReader::Read(bytes, sizeof bytes, fields));
    EXPECT_EQ(fields.reportText, "http://ad.example/");
    EXPECT_EQ(fields.disabled, 0x01020304);
    EXPECT_EQ(fields.startWithIE, -2);
    EXPECT_EQ(fields.hotkeyIndex, 3);
    EXPECT_EQ(fields.listReloaded, 1);
    EXPECT_EQ(fields.padding[0], 0xA1);
    EXPECT_EQ(fields.padding[1], 0);
    EXPECT_EQ(fields.padding[2], 0xA3);
}

namespace {

// Both texts are std::string because rows hold zero bytes or fill the field without one.
struct ReaderCase {
    const char* name;
    std::string textBytes; // written at offset 0, cut at 200
    std::string expected;
};

// Rows are named in test output by their name alone.
void PrintTo(const ReaderCase& row, std::ostream* os) {
    *os << row.name;
}

class ControlBlockReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ControlBlockReaderTest, TextEndsAtTheFirstZeroAndNeverPassesOffset199) {
    const ReaderCase& row = GetParam();
    // Exactly 216 bytes on the heap, so a read past the end is caught by the sanitizer build;
    // bytes 200-215 are non-zero, so a text that ran into them would show it.
    auto bytes = std::make_unique<unsigned char[]>(216);
    // Zeros behind a short text end it; a text of 200 bytes overwrites them all and leaves the
    // field without an end.
    std::memset(bytes.get(), 0, 200);
    std::memset(bytes.get() + 200, 'B', 16);
    std::memcpy(bytes.get(), row.textBytes.data(),
                std::min<std::size_t>(row.textBytes.size(), 200));

    ControlBlockReader::Fields fields;
    ASSERT_TRUE(ControlBlockReader::Read(bytes.get(), 216, fields));
    EXPECT_EQ(fields.reportText, row.expected);
    // 'B' is 0x42, so four of them read as 0x42424242. This also shows that the text did not shift
    // the fields after it.
    EXPECT_EQ(fields.disabled, 0x42424242);
    EXPECT_EQ(fields.listReloaded, 'B');
}

// The last two rows mark the limit: 199 letters leave the zero at offset 199, while 200 letters
// leave none and must come back whole, without the 'B' that follows.
const ReaderCase kReaderCases[] = {
    {"Empty", std::string(), std::string()},
    {"Address", "http://ad.example/pop", "http://ad.example/pop"},
    {"StopsAtFirstZero", std::string("abc\0def", 7), "abc"},
    {"KeepsCodePage936Bytes", "\xb9\xe3\xb8\xe6", "\xb9\xe3\xb8\xe6"},
    {"FillsTheFieldExactly", std::string(199, 'x'), std::string(199, 'x')},
    {"NoZeroByteInTheField", std::string(200, 'A'), std::string(200, 'A')},
};

INSTANTIATE_TEST_SUITE_P(Records, ControlBlockReaderTest, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(ControlBlockReaderInputTest, RefusesAShortRecord) {
    // One byte short of a full record, the closest length that must be refused.
    std::vector<unsigned char> bytes(215, 'A');
    ControlBlockReader::Fields fields;
    fields.reportText = "unchanged";
    EXPECT_FALSE(ControlBlockReader::Read(bytes.data(), bytes.size(), fields));
    // The length is right here, so only the null pointer can be the reason for refusal.
    EXPECT_FALSE(ControlBlockReader::Read(nullptr, 216, fields));
    // A refused read must leave the caller's fields as they were.
    EXPECT_EQ(fields.reportText, "unchanged");
}
