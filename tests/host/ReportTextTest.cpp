// Addresses from the browser turned into the record's code page 936 text: what the code
// page has, what it lacks, and the cut at 199 bytes that never splits a character.
#include "ReportText.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Row {
    std::string name;
    std::string utf8;
    std::string cp936;
};

std::string Times(int count, const std::string& piece) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

std::vector<Row> Rows() {
    const std::string a197 = std::string(197, 'a');
    return {
        {"Empty", "", ""},
        {"Ascii", "http://a.example/x?y=1&z=%20", "http://a.example/x?y=1&z=%20"},
        {"Chinese", Utf8(u8"http://例子.中文/"), "http://\xC0\xFD\xD7\xD3.\xD6\xD0\xCE\xC4/"},
        {"SingleByteAbove7F", Utf8(u8"x€"), "x\x80"},
        {"LatinInTheCodePage", Utf8(u8"café"), "caf\xA8\xA6"},
        {"EmojiEscaped", Utf8(u8"a😀b"), "a%F0%9F%98%80b"},
        {"HangulEscaped", Utf8(u8"한/"), "%ED%95%9C/"},
        {"ControlCharactersEscaped",
         "a\nb\tc\x7F"
         "d\r",
         "a%0Ab%09c%7Fd%0D"},
        {"ZeroEscaped", std::string("a\0b", 3), "a%00b"},
        {"StrayByteEscaped",
         "a\xFF"
         "b",
         "a%FFb"},
        {"TruncatedSequenceEscaped", "a\xE4\xB8", "a%E4%B8"},
        {"SurrogateEscaped", "\xED\xA0\x80", "%ED%A0%80"},
        {"OverlongEscaped", "\xC0\xAF", "%C0%AF"},
        {"Exactly199", std::string(199, 'a'), std::string(199, 'a')},
        {"Ascii200CutTo199", std::string(200, 'a'), std::string(199, 'a')},
        {"DoubleByteFitsExactly", a197 + Utf8(u8"中"), a197 + "\xD6\xD0"},
        {"CutBeforeDoubleByte", std::string(198, 'a') + Utf8(u8"中文"), std::string(198, 'a')},
        {"LongChineseCutAtWholeCharacters", Times(150, Utf8(u8"中")), Times(99, "\xD6\xD0")},
        {"EscapesOfOneCharacterFitExactly", std::string(187, 'a') + Utf8(u8"😀x"),
         std::string(187, 'a') + "%F0%9F%98%80"},
        {"CutBeforeTheEscapesOfOneCharacter", std::string(190, 'a') + Utf8(u8"😀"),
         std::string(190, 'a')},
        {"CutBeforeASingleEscape", a197 + "\n", a197},
        {"NothingAfterTheCut", std::string(198, 'a') + Utf8(u8"中") + "b", std::string(198, 'a')},
    };
}

class ReportTextTest : public ::testing::TestWithParam<Row> {};

TEST_P(ReportTextTest, ConvertsEscapesAndCuts) {
    const Row& row = GetParam();
    const std::string text = ReportText::FromUtf8(row.utf8);
    EXPECT_EQ(text, row.cp936);
    EXPECT_LE(text.size(), ReportText::MaxBytes);
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ReportTextTest, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

} // namespace
