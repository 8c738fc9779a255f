// Message maps: the most derived entry wins, bases are searched next, commands that no
// window entry takes reach the application object, and a tab control gets its own
// selection change back as a reflected notification.
#include "platform/qt/CDialog.h"
#include "platform/qt/CTabCtrl.h"
#include "platform/qt/CWinApp.h"
#include "platform/qt/TabControlWidget.h"
#include "res/ResourceIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

constexpr UINT kBothCommand = 100;   // in the base and the derived map
constexpr UINT kBaseCommand = 101;   // in the base map only
constexpr UINT kAppCommand = 102;    // in the application's map only
constexpr UINT kNobodyCommand = 103; // in no map

class RoutingApp : public CWinApp {
public:
    RoutingApp() : CWinApp("routing") {}

protected:
    void OnAppCommand() { g_calls.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingApp, CWinApp)
ON_COMMAND(kAppCommand, OnAppCommand)
ON_COMMAND(kBothCommand, OnAppCommand)
END_MESSAGE_MAP()

class BaseWindow : public CWnd {
protected:
    void OnBoth() { g_calls.push_back("base both"); }
    void OnBase() { g_calls.push_back("base only"); }
    void OnTimer(UINT_PTR id) { g_calls.push_back("base timer " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWindow, CWnd)
ON_COMMAND(kBothCommand, OnBoth)
ON_COMMAND(kBaseCommand, OnBase)
ON_WM_TIMER()
END_MESSAGE_MAP()

class DerivedWindow : public BaseWindow {
protected:
    void OnBoth() { g_calls.push_back("derived both"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWindow, BaseWindow)
ON_COMMAND(kBothCommand, OnBoth)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        ASSERT_TRUE(window.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    }
    RoutingApp app;
    DerivedWindow window;
};

TEST_F(MessageMapTest, MostDerivedEntryWinsOverTheBaseAndTheApplication) {
    window.SendMessage(WM_COMMAND, kBothCommand, 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"derived both"});
}

TEST_F(MessageMapTest, BaseEntriesServeWhatTheDerivedMapLacks) {
    window.SendMessage(WM_COMMAND, kBaseCommand, 0);
    window.SendMessage(WM_TIMER, 42, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"base only", "base timer 42"}));
}

TEST_F(MessageMapTest, MenuCommandWithoutWindowEntryReachesTheApplication) {
    window.SendMessage(WM_COMMAND, kAppCommand, 0);
    window.SendMessage(WM_COMMAND, kNobodyCommand, 0);
    EXPECT_EQ(g_calls, std::vector<std::string>{"app"});
}

TEST_F(MessageMapTest, ControlNotificationIsNotOfferedToTheApplication) {
    // Sent by a control (its handle in lParam, a notification code): the window's business.
    window.SendMessage(WM_COMMAND, MAKEWPARAM(kAppCommand, BN_CLICKED),
                       reinterpret_cast<LPARAM>(window.m_hWnd));
    window.SendMessage(WM_COMMAND, kAppCommand, reinterpret_cast<LPARAM>(window.m_hWnd));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MessageMapTest, DestroyedWindowReceivesNothing) {
    HWND handle = window.m_hWnd;
    ASSERT_TRUE(window.DestroyWindow());
    EXPECT_EQ(CWnd::FromHandle(handle), nullptr);
    window.SendMessage(WM_COMMAND, kBothCommand, 0);
    EXPECT_TRUE(g_calls.empty());
}

// A tab control that records the reflected selection change.
class ReflectingTab : public CTabCtrl {
public:
    int changes = 0;
    int selectionSeen = -1;

protected:
    void OnSelchange(NMHDR* header, LRESULT* result) {
        ++changes;
        selectionSeen = GetCurSel();
        EXPECT_EQ(header->code, TCN_SELCHANGE);
        EXPECT_EQ(header->idFrom, static_cast<UINT_PTR>(IDC_TAB));
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingTab, CTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelchange)
END_MESSAGE_MAP()

class TabHostDialog : public CDialog {
public:
    TabHostDialog() : CDialog(IDD_MAIN) {}
    ReflectingTab tab;
    int parentSawNotify = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, IDC_TAB, tab);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        tab.InsertItem(0, "one");
        tab.InsertItem(1, "two");
        return TRUE;
    }
    LRESULT OnAnyNotify() {
        ++parentSawNotify;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TabHostDialog, CDialog) {
    WM_NOTIFY, TCN_SELCHANGE, static_cast<UINT>(IDC_TAB), static_cast<UINT>(IDC_TAB),
        VELMORA_HANDLER(return self->OnAnyNotify();)
}
, END_MESSAGE_MAP()

      TEST(MessageMapReflectionTest, UserTabClickReachesTheTabControlNotItsParent) {
    TabHostDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_MAIN));
    auto* widget = dynamic_cast<TabControlWidget*>(dialog.tab.Widget());
    ASSERT_NE(widget, nullptr) << "DDX_Control did not bind the template's tab control";

    // A selection by program tells nobody.
    dialog.tab.SetCurSel(1);
    EXPECT_EQ(dialog.tab.changes, 0);

    // A click by the user (the tab bar changes its current tab) is notified and reflected.
    widget->Tabs()->setCurrentIndex(0);
    EXPECT_EQ(dialog.tab.changes, 1);
    EXPECT_EQ(dialog.tab.selectionSeen, 0);
    EXPECT_EQ(dialog.parentSawNotify, 0);
    dialog.DestroyWindow();
}

} // namespace
