// Addresses from the browser turned into the record's code page 936 text: what the code
// page has, what it lacks, the escapes the browser hands over shown as the address bar
// shows them, and the cut at 199 bytes that never splits a character or an escape.
#include "ReportText.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One case of the table below. The name becomes part of the test's name, where GoogleTest wants
// unique names made of letters, digits and underscores.
struct Row {
    std::string name;
    // The input. It is a std::string rather than a C string because the ZeroEscaped row holds a
    // zero byte in the middle.
    std::string utf8;
    // The exact bytes expected, so a row checks the cut as well as the conversion.
    std::string cp936;
};

// Rows show by their name in test output.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Joins `count` copies of `piece`; a count of zero gives an empty string.
std::string Times(int count, const std::string& piece) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// The length rows are worked out around 199 bytes. After 198 letters a double-byte character would
// end at byte 200, so it goes as a whole and 198 bytes remain. The four escapes of one emoji take
// 12 bytes: after 187 letters they end at exactly 199, after 190 they would reach 202 and all four
// go. In the long address the 17 bytes up to the path leave 182, which is 91 characters of two
// bytes.
std::vector<Row> Rows() {
    // Leaves room for exactly two bytes: one double-byte character fits, a three-byte escape such
    // as %0A does not.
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

        // What the browser hands over: escaped.
        {"EscapedChineseShown", "http://a.example/%E4%B8%AD%E6%96%87?q=%E5%B9%BF%E5%91%8A",
         "http://a.example/\xD6\xD0\xCE\xC4?q=\xB9\xE3\xB8\xE6"},
        {"LowerCaseEscapesShown", "/%e4%b8%ad", "/\xD6\xD0"},
        {"EscapedLatinInTheCodePageShown", "/caf%C3%A9", "/caf\xA8\xA6"},
        {"EscapedUnreservedShown", "/%41%7a%30%2D%2E%5F%7E", "/Az0-._~"},
        {"EscapedReservedStay", "/a%2Fb%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%3A%25",
         "/a%2Fb%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%3A%25"},
        {"EscapedUnsafeAsciiStay", "/%22%3C%3E%5C%5E%60%7B%7C%7D", "/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"EscapedBlanksStay", "/a%20b%09c%E3%80%80d%C2%A0e", "/a%20b%09c%E3%80%80d%C2%A0e"},
        {"EscapedControlsStay", "/%00%0A%0d%7F%C2%85", "/%00%0A%0d%7F%C2%85"},
        {"EscapedFormattingStay", "/%E2%80%AEtxt.exe%E2%80%8B%EF%BB%BF%C2%AD",
         "/%E2%80%AEtxt.exe%E2%80%8B%EF%BB%BF%C2%AD"},
        {"EscapedOutsideTheCodePageStay", "/%F0%9F%98%80%ED%95%9C", "/%F0%9F%98%80%ED%95%9C"},
        {"EscapesOfNoCharacterStay", "/%E4%B8x%C0%AF%80%ED%A0%80%FF%F4%90%80%80",
         "/%E4%B8x%C0%AF%80%ED%A0%80%FF%F4%90%80%80"},
        {"EscapeCutShortStays", "/%E4%B8", "/%E4%B8"},
        {"PercentWithoutAnEscapeKept", "/100%/%zz/%4", "/100%/%zz/%4"},
        {"EscapedAndPlainMixed", "/%E4%B8%AD" + Utf8(u8"文") + "%F0%9F%98%80" + Utf8(u8"😀"),
         "/\xD6\xD0\xCE\xC4%F0%9F%98%80%F0%9F%98%80"},
        {"PlainFormattingEscaped", Utf8(u8"/\u202Eab\u3000"), "/%E2%80%AEab%E3%80%80"},

        // The cut meets escapes whole.
        {"EscapeThatStaysFitsExactly", std::string(196, 'a') + "%20",
         std::string(196, 'a') + "%20"},
        {"CutBeforeAnEscapeThatStays", a197 + "%20b", a197},
        {"CutBeforeTheEscapesOfOneCharacterThatStay", std::string(190, 'a') + "%F0%9F%98%80",
         std::string(190, 'a')},
        {"EscapedChineseFitsExactly", a197 + "%E4%B8%AD", a197 + "\xD6\xD0"},
        {"CutBeforeEscapedChinese", std::string(198, 'a') + "%E4%B8%AD", std::string(198, 'a')},
        {"LongEscapedChineseCutAtWholeCharacters", Times(150, "%E4%B8%AD"), Times(99, "\xD6\xD0")},
        {"LongAddressCutAfterItsEscapesAreShown", "http://a.example/" + Times(100, "%E6%96%87"),
         "http://a.example/" + Times(91, "\xCE\xC4")},
    };
}

// Holds no state; it only gives TEST_P its parameter type.
class ReportTextTest : public ::testing::TestWithParam<Row> {};

TEST_P(ReportTextTest, ConvertsEscapesAndCuts) {
    const Row& row = GetParam();
    const std::string text = ReportText::FromUtf8(row.utf8);
    EXPECT_EQ(text, row.cp936);
    // The rows spell out 199 themselves; this ties the results to the constant that callers see.
    EXPECT_LE(text.size(), ReportText::MaxBytes);
    // A zero byte would end the text early for anything that reads it as a C string, so both a raw
    // zero and an escaped one have to come out as %00.
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

// The last argument names each test after its row instead of its index, so a failure reads as
// .../CutBeforeDoubleByte. A new row needs a name not used above.
INSTANTIATE_TEST_SUITE_P(Addresses, ReportTextTest, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

} // namespace
