// The tray menu as a right click builds it: items, order, command ids, captions and the
// toolbar images of the current state; the command chosen reaching the owner; menus and
// toolbars that cannot be loaded; and the pictures of the toolbar strips and the icons.
#include "platform/qt/CWinApp.h"
#include "platform/qt/Toolbar.h"
#include "platform/qt/User.h"
#include "res/ResourceIds.h"
#include "support/NotifyAreaRecorder.h"
#include "support/UiHookGuards.h"
#include "tray/BCMenu.h"
#include "tray/CSystemTray.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// What a shown menu held, item by item.
struct ShownItem {
    UINT id;
    std::string text;
    bool separator;
    // The handle is copied from the live menu item, so a test can tell by plain comparison which
    // toolbar it came from. Null means the item has no picture.
    HICON image;
};

struct ShownMenu {
    std::vector<ShownItem> items;
    int x = 0;
    int y = 0;
};

// Turns the command and image pairs into a map for lookup by command. A failed load is only
// recorded as a failure and the test goes on with whatever was loaded, so a later at() throws for
// a command that is missing.
std::map<UINT, HICON> ToolbarImages(UINT toolbarId) {
    std::vector<std::pair<UINT, HICON>> images;
    EXPECT_TRUE(LoadToolbarImages(toolbarId, images)) << toolbarId;
    return {images.begin(), images.end()};
}

// An HICON here points to a QIcon, hence the cast. A null handle gives a null QImage, and the
// fixed ARGB32 format lets two pictures be compared pixel for pixel.
QImage Picture(HICON image, int size) {
    const auto* icon = reinterpret_cast<const QIcon*>(image);
    return icon ? icon->pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32)
                : QImage();
}

class RecordingWnd : public CWnd {
public:
    bool Create() { return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    // Notes the message before the base class handles it, so posted keeps the order of arrival.
    // Other messages pass through unrecorded.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND || message == WM_NULL)
            posted.push_back({message, wParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, WPARAM>> posted;
};

class MenuApp : public CWinApp {
public:
    MenuApp() : CWinApp("velmora") {}
};

class TrayMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.Create());
        app.m_pMainWnd = &owner;
    }

    // Callers replace one resource number at a time to make a single load fail. The toolbar for
    // the off state comes before the one for the on state.
    void Add(UINT id = IDR_TRAYMENU, UINT offToolbar = IDR_TOOLBAR_OFF,
             UINT onToolbar = IDR_TOOLBAR_ON) {
        ASSERT_TRUE(tray.AddTrayIcon(&owner, WM_TRAY_NOTIFY, "Velmora",
                                     LoadIconResource(IDR_MAINFRAME), id, offToolbar, onToolbar));
        // The tray gets the address of the fixture's variable, not its value, so a test may change
        // disabled after Add and the next right click sees the change.
        tray.m_pDisabled = &disabled;
    }

    // A right-button release; the menu shown, if any, answered with `choice`.
    LRESULT RightClick(UINT choice = 0, WPARAM id = IDR_TRAYMENU) {
        // Without this, a second click that shows nothing would leave the first click's menu
        // behind and look like a success.
        shown.reset();
        // The hook takes the place of the real pop-up, and its return value counts as the chosen
        // command, with 0 for a dismissed menu. It copies the items out so that tests can inspect
        // them after the click is over.
        ScopedPopupHook hook([this, choice](CMenu& menu, int x, int y) {
            ShownMenu seen;
            seen.x = x;
            seen.y = y;
            for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
                const MenuItem* item = menu.GetItem(static_cast<int>(i));
                seen.items.push_back({item->id, item->text.str(), item->separator, item->image});
            }
            shown = seen;
            return choice;
        });
        // Sent, not posted, so the handler's own result comes back. The icon's id travels in
        // wParam and the mouse event in lParam.
        const LRESULT result = tray.SendMessage(WM_TRAY_NOTIFY, id, WM_RBUTTONUP);
        // Messages the tray posted to the owner are still queued here. They must be delivered
        // before a test reads owner.posted.
        QCoreApplication::processEvents();
        return result;
    }

    // Members are destroyed in reverse order, so the tray goes while its owner window, the notify
    // area recorder and the app still exist.
    MenuApp app;
    NotifyAreaRecorder shell;
    RecordingWnd owner;
    CSystemTray tray;
    int disabled = 0;
    // Empty when no menu came up, which is different from a menu without items.
    std::optional<ShownMenu> shown;
};

struct ExpectedItem {
    UINT id;
    const char* text;
};

// Menu 131's pop-up; id 0 is a separator. The exit caption keeps its two blanks.
const ExpectedItem kTrayMenu[] = {
    {32774, "设置..."},     {0, ""}, {32775, "开启"},    {32772, "统计..."},
    {32773, "允许广告..."}, {0, ""}, {32777, "关于..."}, {32779, "帮助..."},
    {32776, "退出  "},
};

struct StateRow {
    const char* name;
    int disabled;
    // The strip the images must come from in this state.
    UINT toolbar;
    // Whether the on/off item carries a picture. It has none while blocking is off, because that
    // strip's button for it is empty.
    bool checkImage;
};
// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const StateRow& row, std::ostream* out) {
    *out << row.name;
}

const StateRow kStates[] = {
    {"BlockingOn", 0, IDR_TOOLBAR_ON, true},
    {"BlockingOff", 1, IDR_TOOLBAR_OFF, false},
    // Any nonzero value means off.
    {"BlockingOffByOtherValue", -7, IDR_TOOLBAR_OFF, false},
};

// The fixture already derives from Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class TrayMenuStateTest : public TrayMenuTest, public ::testing::WithParamInterface<StateRow> {};

TEST_P(TrayMenuStateTest, ShowsTheMenuWithTheImagesOfTheState) {
    const StateRow& row = GetParam();
    Add();
    disabled = row.disabled;

    ASSERT_EQ(RightClick(), 1);
    ASSERT_TRUE(shown.has_value()) << "no menu shown";

    const std::map<UINT, HICON> images = ToolbarImages(row.toolbar);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(shown->items.size(), std::size(kTrayMenu));
    for (std::size_t i = 0; i < std::size(kTrayMenu); ++i) {
        const ExpectedItem& want = kTrayMenu[i];
        const ShownItem& item = shown->items[i];
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(item.separator, want.id == 0);
        EXPECT_EQ(item.id, want.id);
        EXPECT_EQ(item.text, want.text);
        if (want.id == 0) {
            EXPECT_EQ(item.image, nullptr);
        } else if (want.id == ID_TOGGLE_BLOCKING) {
            // With disabled at 0 the on strip supplies the check picture. With 1 or -7 the off
            // strip supplies none, and the handle must be null.
            EXPECT_EQ(item.image != nullptr, row.checkImage);
        } else {
            // Apart from the check, both strips hold equal pictures, so comparing pixels could not
            // show which one was loaded. Only the handle can, which needs repeated loads of one
            // toolbar to give the same handles.
            EXPECT_NE(item.image, nullptr);
            EXPECT_EQ(item.image, images.at(want.id)) << "image from the other toolbar";
        }
    }
    POINT cursor;
    // The menu has to open at the mouse pointer, which nothing in the test moves between the click
    // and this call.
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(shown->x, cursor.x);
    EXPECT_EQ(shown->y, cursor.y);
}

INSTANTIATE_TEST_SUITE_P(States, TrayMenuStateTest, ::testing::ValuesIn(kStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayMenuTest, EveryRightClickBuildsTheMenuForTheValueAtThatMoment) {
    Add();
    // Gives the on/off item's image. A menu without that item is recorded as a failure, so its
    // null is not mistaken for the off state.
    const auto checkImage = [this]() -> HICON {
        for (const ShownItem& item : shown->items)
            if (item.id == ID_TOGGLE_BLOCKING)
                return item.image;
        ADD_FAILURE() << "no on/off item";
        return nullptr;
    };

    // Going back and forth twice shows that nothing is kept from an earlier click: a menu built
    // once, or images left over from the other state, would fail at the second or third value.
    for (int value : {0, 1, 0, 1}) {
        disabled = value;
        ASSERT_EQ(RightClick(), 1);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(checkImage() != nullptr, value == 0) << "disabled = " << value;
    }
}

TEST_F(TrayMenuTest, ChosenCommandReachesTheOwnerFollowedByANullMessage) {
    Add();
    ASSERT_EQ(RightClick(ID_TOGGLE_BLOCKING), 1);
    // The order counts as well. The null message after a tray pop-up is the usual Windows step
    // that lets the menu close properly.
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_COMMAND, ID_TOGGLE_BLOCKING},
                                                           {WM_NULL, 0}};
    EXPECT_EQ(owner.posted, expected);
}

TEST_F(TrayMenuTest, DismissedMenuSendsOnlyTheNullMessage) {
    Add();
    ASSERT_EQ(RightClick(0), 1);
    ASSERT_TRUE(shown.has_value());
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_NULL, 0}};
    EXPECT_EQ(owner.posted, expected);
}

TEST_F(TrayMenuTest, DrawsInTheClassicStyleWhateverTheStylesWere) {
    Add();
    // Both modes start at the opposite of what is expected, so the zeros below can only come from
    // the click.
    BCMenu::SetThemedDrawMode(1);
    BCMenu::SetClassicDrawMode(1);
    ASSERT_EQ(RightClick(), 1);
    EXPECT_EQ(BCMenu::ThemedDrawMode(), 0);
    EXPECT_EQ(BCMenu::ClassicDrawMode(), 0);
    // The modes are static and outlive this test, so the themed one is put back to 1 for whatever
    // runs next.
    BCMenu::SetThemedDrawMode(1);
}

// A menu or toolbar that cannot be loaded: nothing shown, nothing posted, result 0.
struct FailureRow {
    const char* name;
    UINT menuId;
    UINT offToolbar;
    UINT onToolbar;
    // Picks the toolbar the click loads: 0 takes onToolbar, 1 takes offToolbar. Each row with a
    // bad toolbar number sets it so that the bad one is used.
    int disabled;
};
void PrintTo(const FailureRow& row, std::ostream* out) {
    *out << row.name;
}

const FailureRow kFailures[] = {
    {"UnknownMenu", 4711, IDR_TOOLBAR_OFF, IDR_TOOLBAR_ON, 0},
    {"UnknownOnToolbarWhileOn", IDR_TRAYMENU, IDR_TOOLBAR_OFF, 4712, 0},
    {"UnknownOffToolbarWhileOff", IDR_TRAYMENU, 4713, IDR_TOOLBAR_ON, 1},
    // A toolbar number that is a menu, not a toolbar.
    {"MenuNumberAsToolbar", IDR_TRAYMENU, IDR_TOOLBAR_OFF, IDR_HISTORYMENU, 0},
};

class TrayMenuFailureTest : public TrayMenuTest,
                            public ::testing::WithParamInterface<FailureRow> {};

TEST_P(TrayMenuFailureTest, ShowsNothingAndAnswersZero) {
    const FailureRow& row = GetParam();
    Add(row.menuId, row.offToolbar, row.onToolbar);
    disabled = row.disabled;

    // The answer is a real command, so a menu shown by mistake would also leave a WM_COMMAND in
    // owner.posted. The menu number doubles as the icon's id and must match the one given to Add.
    EXPECT_EQ(RightClick(ID_EXIT, row.menuId), 0);
    EXPECT_FALSE(shown.has_value());
    EXPECT_TRUE(owner.posted.empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, TrayMenuFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayMenuTest, UnknownToolbarOfTheOtherStateDoesNotMatter) {
    // disabled stays 0, so the click needs only the on toolbar and the bad off number has no
    // effect.
    Add(IDR_TRAYMENU, 4714, IDR_TOOLBAR_ON);
    EXPECT_EQ(RightClick(), 1);
    EXPECT_TRUE(shown.has_value());
}

// The menu kit on its own.

TEST(BCMenuTest, ToolbarImagesGoOnlyToItemsOfTheirCommands) {
    BCMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_SHOW_STATISTICS, "a");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 5000, "not on the toolbar");
    menu.AppendMenu(MF_STRING, ID_EXIT, "b");

    // Loaded once the items exist. Images are matched by command and not by position, so the
    // separator and command 5000 stay without one.
    ASSERT_TRUE(menu.LoadToolbar(IDR_TOOLBAR_ON));
    const std::map<UINT, HICON> images = ToolbarImages(IDR_TOOLBAR_ON);
    EXPECT_EQ(menu.GetItem(0)->image, images.at(ID_SHOW_STATISTICS));
    EXPECT_EQ(menu.GetItem(1)->image, nullptr);
    EXPECT_EQ(menu.GetItem(2)->image, nullptr);
    EXPECT_EQ(menu.GetItem(3)->image, images.at(ID_EXIT));
}

TEST(BCMenuTest, FailedLoadsLeaveTheMenuAsItWas) {
    BCMenu menu;
    EXPECT_FALSE(menu.LoadMenu(4711));
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);

    ASSERT_TRUE(menu.LoadMenu(IDR_TRAYMENU));
    // The menu is loaded by now, so this failure must not leave images on some of its items.
    EXPECT_FALSE(menu.LoadToolbar(4712));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    for (UINT i = 0; i < popup->GetMenuItemCount(); ++i)
        EXPECT_EQ(popup->GetItem(static_cast<int>(i))->image, nullptr);

    EXPECT_TRUE(menu.DestroyMenu());
    // After DestroyMenu the handle is null and the lookup finds no submenu. The popup pointer
    // fetched above is not used again.
    EXPECT_EQ(menu.m_hMenu, nullptr);
    EXPECT_EQ(menu.GetSubMenu(0), nullptr);
}

// The pictures themselves.

TEST(ToolbarStripTest, BothStripsHoldSevenButtonsThatDifferOnlyInTheCheck) {
    std::vector<std::pair<UINT, HICON>> off, on;
    ASSERT_TRUE(LoadToolbarImages(IDR_TOOLBAR_OFF, off));
    ASSERT_TRUE(LoadToolbarImages(IDR_TOOLBAR_ON, on));
    // The buttons from left to right. This is not the order of the menu's items, so the two can
    // only be joined by command id.
    const std::vector<UINT> order = {32772, 32773, 32774, 32777, 32779, 32776, 32775};
    ASSERT_EQ(off.size(), order.size());
    ASSERT_EQ(on.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(off[i].first, order[i]);
        EXPECT_EQ(on[i].first, order[i]);
        if (order[i] == ID_TOGGLE_BLOCKING) {
            EXPECT_EQ(off[i].second, nullptr) << "134 has an empty picture for the check";
            EXPECT_NE(on[i].second, nullptr);
            continue;
        }
        const QImage a = Picture(off[i].second, 16);
        const QImage b = Picture(on[i].second, 16);
        // Two null handles would give two empty images that compare equal. The size check rules
        // that out first.
        ASSERT_EQ(a.size(), QSize(16, 16));
        EXPECT_EQ(a, b);
    }
}

TEST(ToolbarStripTest, GreyIsTransparentAndEveryPictureShowsSomething) {
    std::vector<std::pair<UINT, HICON>> on;
    ASSERT_TRUE(LoadToolbarImages(IDR_TOOLBAR_ON, on));
    for (const auto& [id, handle] : on) {
        SCOPED_TRACE(id);
        const QImage image = Picture(handle, 16);
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb c = image.pixel(x, y);
                if (qAlpha(c) == 0)
                    continue;
                ++opaque;
                // Opaque pixels in the button grey would be background that was not made
                // transparent.
                EXPECT_NE(c, qRgb(192, 192, 192)) << x << "," << y;
            }
        // A 16 by 16 picture has 256 pixels. More than 20 opaque ones mean it is not blank, and
        // fewer than 256 mean some background shows through.
        EXPECT_GT(opaque, 20);
        EXPECT_LT(opaque, 256) << "no transparent background at all";
    }
}

TEST(ToolbarStripTest, CheckIsBlackOnADitheredPressedButton) {
    const QImage check = Picture(ToolbarImages(IDR_TOOLBAR_ON).at(ID_TOGGLE_BLOCKING), 16);
    int black = 0;
    // Looks only at the middle 8 by 8 pixels, 64 in all, which keeps the button's edges out of the
    // count.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            if (check.pixel(x, y) == qRgb(0, 0, 0))
                ++black;
    EXPECT_GE(black, 12) << "no check mark in the middle";
    // The face alternates white and transparent grey like a checkerboard.
    EXPECT_EQ(check.pixel(2, 12), qRgb(255, 255, 255));
    // White falls where x + y is even: 2 + 12 and 3 + 11 are both 14, while 3 + 12 is 15 and
    // transparent.
    EXPECT_EQ(qAlpha(check.pixel(3, 12)), 0);
    EXPECT_EQ(check.pixel(3, 11), qRgb(255, 255, 255));
    // Pressed: dark above and left, light below and right.
    EXPECT_EQ(check.pixel(7, 0), qRgb(128, 128, 128));
    EXPECT_EQ(check.pixel(0, 7), qRgb(128, 128, 128));
    EXPECT_EQ(check.pixel(7, 15), qRgb(255, 255, 255));
    EXPECT_EQ(check.pixel(15, 7), qRgb(255, 255, 255));
}

TEST(TrayIconPictureTest, ThreeDistinctIconsOf32PixelsWithFewColours) {
    std::vector<QImage> pictures;
    for (UINT id : {IDR_MAINFRAME, IDI_FLASH, IDI_OFF}) {
        SCOPED_TRACE(id);
        const auto* icon = reinterpret_cast<const QIcon*>(LoadIconResource(id));
        ASSERT_NE(icon, nullptr);
        const QList<QSize> sizes = icon->availableSizes();
        ASSERT_EQ(sizes.size(), 1);
        EXPECT_EQ(sizes[0], QSize(32, 32));
        // Drawn at the icon's only size, so no scaling blends in extra colours before they are
        // counted.
        const QImage image = Picture(LoadIconResource(id), 32);
        std::set<QRgb> colours;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                colours.insert(image.pixel(x, y));
        EXPECT_LE(colours.size(), 16u);
        pictures.push_back(image);
    }
    // All three pairs are compared, since two icons that each differ from a third could still be
    // the same.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
    EXPECT_NE(pictures[1], pictures[2]);
}

} // namespace
