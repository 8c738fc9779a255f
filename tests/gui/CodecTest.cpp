// Code page 936 at the Qt boundary: texts survive a round trip, and bytes that are not
// code page 936 are shown as replacement characters but kept as bytes where the program
// stores them (a list box line).
#include "platform/qt/Codec.h"
#include "platform/qt/CDialog.h"
#include "platform/qt/CListBox.h"
#include "res/ResourceIds.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include <ostream>
#include <string>

namespace {

struct RoundTripRow {
    const char* name;
    const char* bytes;    // code page 936
    const char16_t* text; // what Qt shows
};

// Rows show by their name in test output.
void PrintTo(const RoundTripRow& row, std::ostream* out) {
    *out << row.name;
}

const RoundTripRow kRoundTrips[] = {
    {"Ascii", "http://ads.example/pop?id=7", u"http://ads.example/pop?id=7"},
    {"Chinese", "允许广告", u"允许广告"},
    {"Mixed", "统计: 3 个窗口", u"统计: 3 个窗口"},
    {"FullWidthQuotes", "开机时启动“Velmora”", u"开机时启动“Velmora”"},
    {"Empty", "", u""},
};

class CodecRoundTripTest : public ::testing::TestWithParam<RoundTripRow> {};

TEST_P(CodecRoundTripTest, BytesToQtAndBack) {
    const RoundTripRow& row = GetParam();
    const QString shown = Codec::ToQt(row.bytes);
    EXPECT_EQ(shown, QString::fromUtf16(row.text));
    EXPECT_EQ(Codec::FromQt(shown), std::string(row.bytes));
}

INSTANTIATE_TEST_SUITE_P(Texts, CodecRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodecTest, InvalidBytesBecomeOneReplacementEach) {
    // 0xFF is no lead byte; 0x81 followed by a blank or by 0x7F is no pair.
    const std::string bytes = "a\xFF"
                              "b\x81\x7F"
                              "c\x81 d";
    const QString shown = Codec::ToQt(bytes);
    EXPECT_EQ(shown, QString::fromUtf16(u"a\uFFFDb\uFFFD\u007Fc\uFFFD d"));
    // A lead byte cut off at the end of the text.
    EXPECT_EQ(Codec::ToQt(std::string("xy\xB6")), QString::fromUtf16(u"xy\uFFFD"));
    // A length stops the conversion even inside a pair.
    EXPECT_EQ(Codec::ToQt("\xC8\xB7\xB6\xA8", 2), QString::fromUtf16(u"确"));
}

TEST(CodecTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(Codec::FromQt(QString::fromUtf16(u"a\u0E01b")), "a?b");     // a Thai letter
    EXPECT_EQ(Codec::FromQt(QString::fromUtf16(u"x\U0001F600y")), "x?y"); // one emoji, one '?'
}

TEST(CodecListBoxTest, InvalidBytesAreKeptExactlyInALine) {
    CDialog page(IDD_STATS);
    CDialog owner(IDD_MAIN);
    ASSERT_TRUE(owner.Create(IDD_MAIN));
    ASSERT_TRUE(page.Create(IDD_STATS, &owner));
    CListBox list;
    ASSERT_TRUE(list.SubclassDlgItem(IDC_LIST, &page));

    const std::string line = std::string("[01:02:03] killed : ") + "\x81\x20\xFF\x80"
                                                                   "ok"
                                                                   "\xB6";
    ASSERT_EQ(list.AddString(CString(line)), 0);
    list.AddString("允许广告");

    CString back;
    EXPECT_EQ(list.GetText(0, back), static_cast<int>(line.size()));
    EXPECT_EQ(back.str(), line);
    list.GetText(1, back);
    EXPECT_EQ(back.str(), std::string("允许广告"));

    // Shown with replacement characters (0x80 is the code page's euro sign), the line's
    // other characters all in place.
    auto* widget = qobject_cast<QListWidget*>(list.Widget());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->item(0)->text(),
              QString::fromUtf16(u"[01:02:03] killed : \uFFFD \uFFFD\u20ACok\uFFFD"));
    EXPECT_EQ(widget->item(1)->text(), QString::fromUtf16(u"允许广告"));

    // Deleting the valid line leaves the other one's bytes alone.
    list.DeleteString(1);
    list.GetText(0, back);
    EXPECT_EQ(back.str(), line);
    owner.DestroyWindow();
}

} // namespace
