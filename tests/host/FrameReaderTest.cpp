// The native-messaging framing read: good frames come out whole and in order however the
// bytes arrive; a length over the limit and a frame cut short are told apart.
#include "FrameReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A whole frame: the payload's length in bytes as four bytes in the machine's own order, then the
// payload. On a little-endian machine "ab" becomes 02 00 00 00 61 62.
std::string Frame(const std::string& payload) {
    std::string out(4, '\0');
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    std::memcpy(out.data(), &length, 4);
    return out + payload;
}

// The length field alone, so that a row can announce more bytes than it delivers or a length over
// the limit.
std::string Header(std::uint32_t length) {
    std::string out(4, '\0');
    std::memcpy(out.data(), &length, 4);
    return out;
}

struct StreamRow {
    std::string name;
    std::string bytes;
    std::size_t chunk; // bytes per Feed; 0 = all at once
    std::vector<std::string> frames;
    FrameReader::Result last;
    bool partial; // bytes of an unfinished frame left over
};

// A chunk of 3 makes reads straddle frames: Frame(a) is 4 + 43 = 47 bytes, so the sixteenth read
// brings its last two bytes and the first byte of the next header. HeaderCutShort passes its size
// explicitly, because a plain C string would end at the zero byte. EmptyPayload expects one empty
// frame, which is not the same as no frame.
std::vector<StreamRow> StreamRows() {
    const std::string a = R"({"type":"report","url":"http://a.example/"})";
    const std::string b = R"({"type":"report","url":"http://b.example/"})";
    const std::string big(FrameReader::MaxLength, 'x');
    return {
        {"OneFrame", Frame(a), 0, {a}, FrameReader::Result::NeedMore, false},
        {"TwoFramesInOneRead",
         Frame(a) + Frame(b),
         0,
         {a, b},
         FrameReader::Result::NeedMore,
         false},
        {"ByteByByte", Frame(a) + Frame(b), 1, {a, b}, FrameReader::Result::NeedMore, false},
        {"EmptyPayload", Frame(""), 0, {""}, FrameReader::Result::NeedMore, false},
        {"ExactlyTheLimit", Frame(big), 4096, {big}, FrameReader::Result::NeedMore, false},
        {"OneByteOverTheLimit",
         Header(FrameReader::MaxLength + 1) + "x",
         0,
         {},
         FrameReader::Result::TooLong,
         true},
        {"HugeLengthWithoutBody", Header(0xFFFFFFFFu), 0, {}, FrameReader::Result::TooLong, true},
        {"GoodThenTooLong",
         Frame(a) + Header(FrameReader::MaxLength + 1),
         0,
         {a},
         FrameReader::Result::TooLong,
         true},
        {"HeaderCutShort", std::string("\x05\x00", 2), 0, {}, FrameReader::Result::NeedMore, true},
        {"BodyCutShort", Header(10) + "abc", 0, {}, FrameReader::Result::NeedMore, true},
        {"GoodThenBodyCutShort",
         Frame(a) + Header(100) + "{",
         3,
         {a},
         FrameReader::Result::NeedMore,
         true},
    };
}

class FrameStreamTest : public ::testing::TestWithParam<StreamRow> {};

TEST_P(FrameStreamTest, YieldsTheFramesInOrder) {
    const StreamRow& row = GetParam();
    FrameReader reader;
    std::vector<std::string> frames;
    FrameReader::Result last = FrameReader::Result::NeedMore;
    const std::size_t step = row.chunk ? row.chunk : row.bytes.size();
    // Feeding stops at TooLong, so that the result compared below is the refusal itself and not
    // the outcome of a later call.
    for (std::size_t pos = 0; pos < row.bytes.size() && last != FrameReader::Result::TooLong;
         pos += step) {
        // The last piece may be shorter than the step: 52 bytes in steps of 3 end with a single
        // byte at position 51.
        reader.Feed(row.bytes.data() + pos, std::min(step, row.bytes.size() - pos));
        std::string payload;
        // One Feed can complete several frames, so Next is called until it returns something other
        // than Frame. That last result is what the row expects at the end.
        while ((last = reader.Next(payload)) == FrameReader::Result::Frame)
            frames.push_back(payload);
    }
    EXPECT_EQ(frames, row.frames);
    EXPECT_EQ(last, row.last);
    // NeedMore is the result both after a complete frame and in the middle of one; only HasPartial
    // tells a stream that ended cleanly from one cut short.
    EXPECT_EQ(reader.HasPartial(), row.partial);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameStreamTest, ::testing::ValuesIn(StreamRows()),
                         [](const auto& info) { return info.param.name; });

} // namespace
