// A dialog built from its template: every control under its id, its text converted from
// code page 936, and its place and size in dialog units of the dialog's own font.
#include "platform/qt/CDialog.h"
#include "res/ResourceIds.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPushButton>
#include <QWidget>

#include <ostream>
#include <string>

namespace {

struct ControlRow {
    const char* name;
    int id;
    const char16_t* text; // nullptr: the control shows no text
    const char* bytes;    // the same text in code page 936
    int x, y, cx, cy;     // dialog units
    bool isDefault;
};

// Rows show by their name in test output.
void PrintTo(const ControlRow& row, std::ostream* out) {
    *out << row.name;
}

const ControlRow kMainControls[] = {
    {"TabControl", IDC_TAB, nullptr, nullptr, 7, 7, 306, 215, false},
    {"OkButton", IDOK, u"确定", "确定", 133, 225, 50, 14, true},
    {"CancelButton", IDCANCEL, u"取消", "取消", 198, 225, 50, 14, false},
    {"HelpButton", IDC_HELPBUTTON, u"帮助", "帮助", 262, 225, 50, 14, false},
};

// Dialog units from first principles: a quarter of the font's average character width and
// an eighth of its height.
struct BaseUnits {
    explicit BaseUnits(const QFont& font) {
        QFontMetrics metrics(font);
        const int alphabet =
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        x = (alphabet / 26 + 1) / 2;
        y = metrics.height();
    }
    int X(int units) const { return (units * x + 2) / 4; }
    int Y(int units) const { return (units * y + 4) / 8; }
    int x, y;
};

class MainTemplateTest : public ::testing::TestWithParam<ControlRow> {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create(IDD_MAIN)); }
    void TearDown() override { dialog.DestroyWindow(); }
    CDialog dialog{IDD_MAIN};
};

TEST_P(MainTemplateTest, ControlHasItsIdTextAndDialogUnitGeometry) {
    const ControlRow& row = GetParam();
    CWnd* control = dialog.GetDlgItem(row.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetDlgCtrlID(), row.id);
    EXPECT_EQ(control->GetParent(), &dialog);
    QWidget* w = control->Widget();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisibleTo(dialog.Widget()));

    if (row.text) {
        const QString expected = QString::fromUtf16(row.text);
        // The template's bytes are code page 936; the widget shows them as Unicode...
        auto* button = qobject_cast<QPushButton*>(w);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), expected);
        EXPECT_EQ(button->isDefault(), row.isDefault);
        // ...and the program reads the same code page 936 bytes back.
        CString text;
        control->GetWindowText(text);
        EXPECT_EQ(text.str(), std::string(row.bytes));
        EXPECT_EQ(text.GetLength(), 4); // two characters of two bytes each
    }

    const BaseUnits units(dialog.Widget()->font());
    EXPECT_EQ(w->geometry(),
              QRect(units.X(row.x), units.Y(row.y), units.X(row.cx), units.Y(row.cy)));
}

INSTANTIATE_TEST_SUITE_P(Main, MainTemplateTest, ::testing::ValuesIn(kMainControls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogTemplateTest, MainDialogCaptionFontAndSize) {
    CDialog dialog(IDD_MAIN);
    ASSERT_TRUE(dialog.Create(IDD_MAIN));
    QWidget* w = dialog.Widget();
    EXPECT_EQ(w->windowTitle(), QString("Velmora"));
    EXPECT_EQ(w->font().pointSize(), 9);
    const BaseUnits units(w->font());
    EXPECT_EQ(w->size(), QSize(units.X(320), units.Y(243)));
    // The template is visible: a modeless creation shows it.
    EXPECT_TRUE(dialog.IsWindowVisible());
    // Ids that the template does not have give no control.
    EXPECT_EQ(dialog.GetDlgItem(IDC_LIST), nullptr);
    dialog.DestroyWindow();
}

TEST(DialogTemplateTest, ControlTextsAreCodePage936Bytes) {
    // The literal below is compiled to code page 936 bytes, as all the program's texts are.
    ASSERT_EQ(std::string("确定"), std::string("\xC8\xB7\xB6\xA8"));
    CDialog dialog(IDD_MAIN);
    ASSERT_TRUE(dialog.Create(IDD_MAIN));
    CString text;
    dialog.GetDlgItem(IDOK)->GetWindowText(text);
    EXPECT_EQ(text.str(), "\xC8\xB7\xB6\xA8");
    // Text set by the program goes through the same conversion both ways.
    dialog.GetDlgItem(IDCANCEL)->SetWindowText("统计");
    EXPECT_EQ(qobject_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL)->Widget())->text(),
              QString::fromUtf16(u"统计"));
    dialog.GetDlgItem(IDCANCEL)->GetWindowText(text);
    EXPECT_EQ(text.str(), std::string("统计"));
    dialog.DestroyWindow();
}

TEST(DialogTemplateTest, DialogUnitsFollowTheTemplateFont) {
    // The About box uses an 8-point sans face, the main dialog a 9-point song face: each is
    // laid out in units of its own font.
    CDialog about(IDD_ABOUTBOX);
    ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
    EXPECT_EQ(about.Widget()->font().pointSize(), 8);
    const BaseUnits units(about.Widget()->font());
    EXPECT_EQ(about.Widget()->size(), QSize(units.X(235), units.Y(55)));
    CWnd* ok = about.GetDlgItem(IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Widget()->geometry(), QRect(units.X(178), units.Y(22), units.X(50), units.Y(14)));
    about.DestroyWindow();
}

} // namespace
