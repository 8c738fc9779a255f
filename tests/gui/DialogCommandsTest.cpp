// What the dialog keys, the close box, the buttons and the system menu turn into, as the
// program's dialogs rely on: Esc and the close box cancel, Enter presses the default
// button, F1 asks for help, and the system menu's entries arrive as system commands.
#include "platform/qt/CDialog.h"
#include "platform/qt/CMenu.h"
#include "platform/qt/CWinApp.h"
#include "res/ResourceIds.h"
#include "support/EventPump.h"
#include "support/UiHookGuards.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::vector<std::string> g_events;

class HelpApp : public CWinApp {
public:
    HelpApp() : CWinApp("velmora") {}
    void WinHelp(std::uintptr_t, UINT) override { g_events.push_back("help"); }
};

class RecordingDialog : public CDialog {
public:
    RecordingDialog() : CDialog(IDD_MAIN) {}
    std::vector<UINT> sysCommands;

protected:
    void OnOK() override { g_events.push_back("ok"); }
    void OnCancel() override { g_events.push_back("cancel"); }
    void OnSysCommand(UINT id, LPARAM lParam) {
        sysCommands.push_back(id);
        CDialog::OnSysCommand(id, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingDialog, CDialog)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

void Press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
}

struct InputRow {
    const char* name;
    std::function<void(RecordingDialog&)> act;
    std::vector<std::string> expected;
};

// Rows show by their name in test output.
void PrintTo(const InputRow& row, std::ostream* out) {
    *out << row.name;
}

const InputRow kInputs[] = {
    {"Escape", [](RecordingDialog& d) { Press(d.Widget(), Qt::Key_Escape); }, {"cancel"}},
    {"CloseBox", [](RecordingDialog& d) { d.Widget()->close(); }, {"cancel"}},
    {"Enter", [](RecordingDialog& d) { Press(d.Widget(), Qt::Key_Return); }, {"ok"}},
    {"KeypadEnter",
     [](RecordingDialog& d) { Press(d.Widget(), Qt::Key_Enter, Qt::KeypadModifier); },
     {"ok"}},
    {"F1", [](RecordingDialog& d) { Press(d.Widget(), Qt::Key_F1); }, {"help"}},
    {"OkButton",
     [](RecordingDialog& d) { qobject_cast<QPushButton*>(d.GetDlgItem(IDOK)->Widget())->click(); },
     {"ok"}},
    {"CancelButton",
     [](RecordingDialog& d) {
         qobject_cast<QPushButton*>(d.GetDlgItem(IDCANCEL)->Widget())->click();
     },
     {"cancel"}},
    {"CloseCommand",
     [](RecordingDialog& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); },
     {"cancel"}},
};

class DialogInputTest : public ::testing::TestWithParam<InputRow> {
protected:
    void SetUp() override {
        g_events.clear();
        ASSERT_TRUE(dialog.Create(IDD_MAIN));
    }
    void TearDown() override { dialog.DestroyWindow(); }
    HelpApp app;
    RecordingDialog dialog;
};

TEST_P(DialogInputTest, BecomesItsCommand) {
    GetParam().act(dialog);
    EXPECT_EQ(g_events, GetParam().expected);
    // None of them destroys the window: what happens next is the dialog's business.
    EXPECT_NE(CWnd::FromHandle(dialog.m_hWnd), nullptr);
    EXPECT_TRUE(dialog.IsWindowVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogInputTest, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

class SystemMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        ASSERT_TRUE(dialog.Create(IDD_MAIN));
    }
    void TearDown() override { dialog.DestroyWindow(); }
    HelpApp app;
    RecordingDialog dialog;
};

TEST_F(SystemMenuTest, AboutEntryArrivesAsSystemCommand16) {
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    ASSERT_EQ(about.str(), "&About Velmora...");
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);

    std::string shownLast;
    ScopedPopupHook choose([&](CMenu& shown, int, int) -> UINT {
        const int last = static_cast<int>(shown.GetMenuItemCount()) - 1;
        shownLast = shown.GetMenuString(last).str();
        EXPECT_TRUE(shown.GetItem(last - 1)->separator);
        return shown.GetMenuItemID(last);
    });
    // The menu opens from a right click on the window and from Alt+Space.
    const QPoint at(5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, dialog.Widget()->mapToGlobal(at));
    QApplication::sendEvent(dialog.Widget(), &click);
    Press(dialog.Widget(), Qt::Key_Space, Qt::AltModifier);

    EXPECT_EQ(shownLast, "&About Velmora...");
    EXPECT_EQ(dialog.sysCommands, (std::vector<UINT>{16, 16}));
}

// The program hides its dialog right after start-up and may not show it again for days: the
// hidden window keeps no full-size picture of itself, and gets one again when shown.
TEST_F(SystemMenuTest, HiddenWindowGivesUpItsPictureUntilShownAgain) {
    QWidget* w = dialog.Widget();
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([w] { return w->backingStore()->size() == w->size(); }, 5s));
    dialog.ShowWindow(SW_HIDE);
    EXPECT_TRUE(w->backingStore()->size().isEmpty());
    dialog.ShowWindow(SW_SHOW);
    EXPECT_TRUE(PumpUntil([w] { return w->backingStore()->size() == w->size(); }, 5s));
}

TEST_F(SystemMenuTest, DismissedMenuSendsNothing) {
    ScopedPopupHook dismiss([](CMenu&, int, int) -> UINT { return 0; });
    Press(dialog.Widget(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(dialog.sysCommands.empty());
}

TEST_F(SystemMenuTest, RestoreShowsAHiddenOrMinimisedWindow) {
    dialog.ShowWindow(SW_HIDE);
    ASSERT_FALSE(dialog.IsWindowVisible());
    dialog.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_FALSE(dialog.IsIconic());

    dialog.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(dialog.IsIconic());
    dialog.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_FALSE(dialog.IsIconic());
}

} // namespace
