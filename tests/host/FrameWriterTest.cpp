// The native-messaging framing written: what the reader reads back, and nothing over the
// limit.
#include "FrameWriter.h"
#include "FrameReader.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FrameWriterTest, EncodesWhatTheReaderReadsBackAndRefusesTooLong) {
    const std::string payload = Utf8(u8R"({"type":"settings","allowed":["中文"]})");
    std::string frame;
    ASSERT_TRUE(FrameWriter::Encode(payload, frame));
    // The length counts bytes, not characters: the two Chinese characters in the payload take six
    // bytes in UTF-8.
    ASSERT_EQ(frame.size(), payload.size() + 4);
    FrameReader reader;
    reader.Feed(frame.data(), frame.size());
    std::string back;
    ASSERT_EQ(reader.Next(back), FrameReader::Result::Frame);
    EXPECT_EQ(back, payload);

    std::string untouched = "old";
    // A payload of exactly MaxLength still passes; the limit is inclusive, as it is for the
    // reader.
    EXPECT_TRUE(FrameWriter::Encode(std::string(FrameReader::MaxLength, 'x'), untouched));
    // Set again because the successful call above may have replaced the text, and the refused call
    // must be seen to leave its output as it was.
    untouched = "old";
    EXPECT_FALSE(FrameWriter::Encode(std::string(FrameReader::MaxLength + 1, 'x'), untouched));
    EXPECT_EQ(untouched, "old");
}

} // namespace
