// The window layer builds from whatever table it is handed: a table of its own here, none at
// all, and the program's again afterwards.
#include "platform/qt/ResourceTable.h"
#include "platform/CString.h"
#include "platform/WinStyles.h"
#include "platform/qt/CDialog.h"
#include "res/Resources.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kDialogId = 9001;
constexpr int kButtonId = 9002;
constexpr UINT kStringId = 9003;

const ControlTemplate kControls[] = {
    {kButtonId, ControlKind::PushButton, "Go", 5, 5, 40, 14, WS_VISIBLE | WS_TABSTOP},
};
const DialogTemplate kDialogs[] = {
    {kDialogId, "Own table", "MS Sans Serif", 8, 100, 40, WS_POPUP | WS_CAPTION | DS_SETFONT, 0,
     kControls, 1},
};
const StringResource kStrings[] = {{kStringId, "from the test's table"}};
const ResourceTable kOwnTable = {kDialogs, 1, nullptr, 0, nullptr, 0, kStrings, 1, nullptr, 0};

// Puts the program's table back whatever the test did.
class ResourceTableTest : public ::testing::Test {
protected:
    void TearDown() override { SetResourceTable(&g_resourceTable); }
};

TEST_F(ResourceTableTest, BuildsADialogAndFindsAStringFromTheTableItIsHanded) {
    EXPECT_EQ(SetResourceTable(&kOwnTable), &g_resourceTable);
    CDialog dialog(kDialogId);
    ASSERT_TRUE(dialog.Create(kDialogId));
    CWnd* button = dialog.GetDlgItem(kButtonId);
    ASSERT_NE(button, nullptr);
    CString text;
    button->GetWindowText(text);
    EXPECT_STREQ(text.GetString(), "Go");
    CString loaded;
    EXPECT_TRUE(loaded.LoadString(kStringId));
    EXPECT_STREQ(loaded.GetString(), "from the test's table");
    // The program's ids are not in this table.
    EXPECT_EQ(FindMenuResource(1), nullptr);
    dialog.DestroyWindow();
}

TEST_F(ResourceTableTest, WithoutATableEveryLookupFindsNothingAndNoDialogIsMade) {
    SetResourceTable(nullptr);
    EXPECT_EQ(FindDialogResource(kDialogId), nullptr);
    EXPECT_EQ(FindIconResource(1), nullptr);
    EXPECT_EQ(FindToolbarResource(1), nullptr);
    CString loaded("unchanged");
    EXPECT_FALSE(loaded.LoadString(kStringId));
    EXPECT_STREQ(loaded.GetString(), "unchanged");
    CDialog dialog(kDialogId);
    EXPECT_FALSE(dialog.Create(kDialogId));
}

} // namespace
