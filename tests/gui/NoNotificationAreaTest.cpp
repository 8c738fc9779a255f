// A desktop without a notification area: the tray icon cannot be added, so the dialog stays
// reachable (minimised, never hidden) until a tray host appears; a timer of its own asks for
// the icon again once a second, and once it is shown the dialog lives hidden behind it as
// usual.
#include "support/EventPump.h"
#include "support/MainDialogHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <ostream>

using namespace std::chrono_literals;

namespace {

void PressKey(CWnd& wnd, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(wnd.Widget(), &press);
}

class NoNotificationAreaTest : public MainDialogHarness {
protected:
    void SetUp() override {
        MainDialogHarness::SetUp();
        tray.result = FALSE; // no tray host
        ASSERT_TRUE(CreateDialog());
    }
    // The look for a tray host.
    void Look() { dlg.SendMessage(WM_TIMER, CMainDlg::kTrayTimer, 0); }
};

TEST_F(NoNotificationAreaTest, DialogStaysMinimisedInsteadOfHiding) {
    ASSERT_EQ(tray.Of(NIM_ADD).size(), 1u);
    EXPECT_TRUE(dlg.IsIconic());
    PumpEvents(500ms); // timer 2 would have hidden it by now
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.IsIconic());
}

// Every way of putting the dialog away only minimises it while there is no icon.
struct PutAwayRow {
    const char* name;
    std::function<void(CMainDlg&)> act;
};

void PrintTo(const PutAwayRow& row, std::ostream* out) {
    *out << row.name;
}

const PutAwayRow kPutAways[] = {
    {"CancelButton", [](CMainDlg& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); }},
    {"Escape", [](CMainDlg& d) { PressKey(d, Qt::Key_Escape); }},
    {"CloseBox", [](CMainDlg& d) { d.Widget()->close(); }},
    {"OkButton", [](CMainDlg& d) { d.SendMessage(WM_COMMAND, IDOK, 0); }},
};

class NoNotificationAreaPutAwayTest : public NoNotificationAreaTest,
                                      public ::testing::WithParamInterface<PutAwayRow> {};

TEST_P(NoNotificationAreaPutAwayTest, MinimisesWithoutAnIconAndHidesWithOne) {
    dlg.SendMessage(WM_COMMAND, ID_SHOW_SETTINGS, 0);
    ASSERT_TRUE(dlg.IsWindowVisible());
    ASSERT_FALSE(dlg.IsIconic());

    GetParam().act(dlg);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "hidden with no icon to bring it back";
    EXPECT_TRUE(dlg.IsIconic());
    EXPECT_NE(CWnd::FromHandle(dlg.m_hWnd), nullptr) << "the dialog does not end";

    // A tray host appears: from then on the design's hiding applies.
    tray.result = TRUE;
    Look();
    dlg.SendMessage(WM_COMMAND, ID_SHOW_SETTINGS, 0);
    ASSERT_TRUE(dlg.IsWindowVisible());
    GetParam().act(dlg);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

INSTANTIATE_TEST_SUITE_P(Buttons, NoNotificationAreaPutAwayTest, ::testing::ValuesIn(kPutAways),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoNotificationAreaTest, EachLookAsksAgainUntilTheIconIsShownThenNoMore) {
    Poll();
    EXPECT_EQ(tray.Of(NIM_ADD).size(), 1u) << "the poll's tick only polls";
    Look();
    Look();
    ASSERT_EQ(tray.Of(NIM_ADD).size(), 3u) << "the start-up request and one per look";
    EXPECT_TRUE(dlg.IsWindowVisible());

    tray.result = TRUE;
    Look();
    const auto adds = tray.Of(NIM_ADD);
    ASSERT_EQ(adds.size(), 4u);
    EXPECT_EQ(adds.back().data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(adds.back().data.uCallbackMessage, WM_TRAY_NOTIFY);
    EXPECT_EQ(adds.back().data.uID, IDR_TRAYMENU);
    EXPECT_EQ(adds.back().Tip(), "Velmora");
    EXPECT_EQ(adds.back().data.hIcon, LoadIconResource(IDR_MAINFRAME));
    // The minimised start-up window goes behind the new icon, as it would have at start.
    EXPECT_FALSE(dlg.IsWindowVisible());

    Look();
    EXPECT_EQ(tray.Of(NIM_ADD).size(), 4u) << "an icon that is shown is not asked for again";
    // The icon now follows the on/off switch.
    Command(ID_TOGGLE_BLOCKING);
    ASSERT_FALSE(tray.Of(NIM_MODIFY).empty());
    EXPECT_EQ(tray.Of(NIM_MODIFY).back().data.hIcon, LoadIconResource(IDI_OFF));
}

TEST_F(NoNotificationAreaTest, TheLookRunsOnItsOwnOnceASecond) {
    tray.result = TRUE;
    PumpEvents(1500ms);
    EXPECT_EQ(tray.Of(NIM_ADD).size(), 2u);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(NoNotificationAreaTest, IconAddedLaterShowsTheCurrentOnOffState) {
    Command(ID_TOGGLE_BLOCKING); // blocking off while there is no icon
    EXPECT_TRUE(tray.Of(NIM_MODIFY).empty()) << "nothing to change without an icon";
    tray.result = TRUE;
    Look();
    ASSERT_EQ(tray.Of(NIM_ADD).size(), 2u);
    EXPECT_EQ(tray.Of(NIM_ADD).back().data.hIcon, LoadIconResource(IDI_OFF));
}

TEST_F(NoNotificationAreaTest, WindowTheUserHasOpenStaysOpenWhenTheIconComes) {
    dlg.SendMessage(WM_COMMAND, ID_SHOW_STATISTICS, 0);
    ASSERT_FALSE(dlg.IsIconic());
    tray.result = TRUE;
    Look();
    EXPECT_EQ(tray.Of(NIM_ADD).size(), 2u);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsIconic());
}

} // namespace
