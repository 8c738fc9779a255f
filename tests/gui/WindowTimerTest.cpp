// Window timers by id, and the nested loops of modal dialogs and message boxes, which
// must keep serving every window's timers as the program's only loop does.
#include "platform/qt/CDialog.h"
#include "platform/qt/CWinApp.h"
#include "platform/qt/User.h"
#include "res/ResourceIds.h"
#include "support/EventPump.h"
#include "support/SafetyTimer.h"
#include "support/UiHookGuards.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <functional>
#include <map>

using namespace std::chrono_literals;

namespace {

// A window that counts its ticks per timer id and runs an optional action on each.
class TickingWindow : public CWnd {
public:
    std::map<UINT_PTR, int> ticks;
    std::function<void(TickingWindow&, UINT_PTR)> onTick;

    bool Make() { return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }

protected:
    void OnTimer(UINT_PTR id) {
        ++ticks[id];
        if (onTick)
            onTick(*this, id);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TickingWindow, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class WindowTimerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window.Make()); }
    TickingWindow window;
};

TEST_F(WindowTimerTest, TicksArriveAsTimerMessagesWithTheirId) {
    EXPECT_EQ(window.SetTimer(4, 10), 4u);
    EXPECT_EQ(window.SetTimer(9, 10), 9u);
    ASSERT_TRUE(PumpUntil([&] { return window.ticks[4] >= 2 && window.ticks[9] >= 2; }, 5000ms));
    EXPECT_TRUE(window.KillTimer(4));
    EXPECT_TRUE(window.KillTimer(9));
    EXPECT_FALSE(window.KillTimer(9)) << "a timer that is gone cannot be killed again";
}

TEST_F(WindowTimerTest, SettingAnIdAgainRestartsTheSameTimer) {
    // A long period replaced by a short one: the short one is in force.
    window.SetTimer(7, 600000);
    window.SetTimer(7, 10);
    ASSERT_TRUE(PumpUntil([&] { return window.ticks[7] >= 1; }, 5000ms));
    // One id is one timer: a single KillTimer stops it for good.
    window.SetTimer(7, 10);
    window.KillTimer(7);
    const int before = window.ticks[7];
    PumpEvents(100ms);
    EXPECT_EQ(window.ticks[7], before);
}

TEST_F(WindowTimerTest, KillTimerInsideItsOwnTickStopsIt) {
    window.onTick = [](TickingWindow& w, UINT_PTR id) { w.KillTimer(id); };
    window.SetTimer(3, 5);
    window.SetTimer(5, 5); // keeps ticking, so the loop really turns meanwhile
    ASSERT_TRUE(PumpUntil([&] { return window.ticks[5] >= 1; }, 5000ms));
    ASSERT_TRUE(PumpUntil([&] { return window.ticks[3] >= 1; }, 5000ms));
    PumpEvents(100ms);
    EXPECT_EQ(window.ticks[3], 1);
    EXPECT_EQ(window.ticks[5], 1) << "each timer killed itself on its first tick";
}

TEST_F(WindowTimerTest, DestroyedWindowGetsNoMoreTicks) {
    window.SetTimer(1, 5);
    ASSERT_TRUE(PumpUntil([&] { return window.ticks[1] >= 1; }, 5000ms));
    window.DestroyWindow();
    const int before = window.ticks[1];
    PumpEvents(100ms);
    EXPECT_EQ(window.ticks[1], before);
    EXPECT_EQ(window.SetTimer(1, 5), 0u);
}

TEST_F(WindowTimerTest, ModalDialogLoopServesAnotherWindowsTimers) {
    CDialog modal(IDD_ADDRESS);
    bool endedByTick = false;
    // The other window ends the modal dialog from its own third tick: only a loop that
    // serves its timers lets DoModal return.
    window.onTick = [&](TickingWindow&, UINT_PTR) {
        if (window.ticks[1] == 3 && modal.IsModalRunning()) {
            endedByTick = true;
            modal.EndDialog(IDOK);
        }
    };
    window.SetTimer(1, 10);
    EXPECT_EQ(RunModal(modal), IDOK);
    EXPECT_TRUE(endedByTick);
    EXPECT_FALSE(modal.IsModalRunning());
    EXPECT_EQ(modal.m_hWnd, nullptr) << "DoModal destroys its window";
}

TEST_F(WindowTimerTest, MessageBoxLoopServesTimers) {
    // The real box: the window's timer closes it once it has ticked three times.
    window.onTick = [&](TickingWindow&, UINT_PTR) {
        if (window.ticks[1] != 3)
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->accept();
    };
    window.SetTimer(1, 10);
    SafetyTimer safety([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->reject();
    });
    EXPECT_EQ(MessageBoxA(window.m_hWnd, "Memory error", "caption", MB_OK), IDOK);
    EXPECT_GE(window.ticks[1], 3) << "the box closed before the timer could have closed it";
}

TEST_F(WindowTimerTest, MessageBoxHookAnswersAfterTimersRan) {
    CWinApp app("velmora-box");
    struct Seen {
        CString caption;
        HWND owner = nullptr;
        int ticksAtAnswer = 0;
    } seen;
    // A hook that answers only once the window's timer has fired twice, serving events as
    // the real box's loop does; the caller waits for its answer.
    struct Restore {
        MessageBoxHook previous;
        ~Restore() { SetMessageBoxHookForTesting(std::move(previous)); }
    } restore{
        SetMessageBoxHookForTesting([&](HWND owner, const CString&, const CString& caption, UINT) {
            seen.owner = owner;
            seen.caption = caption;
            PumpUntil([&] { return window.ticks[1] >= 2; }, 5000ms);
            seen.ticksAtAnswer = window.ticks[1];
            return IDCANCEL;
        })};
    window.SetTimer(1, 10);
    EXPECT_EQ(window.MessageBox("text", nullptr, MB_OK), IDCANCEL);
    EXPECT_GE(seen.ticksAtAnswer, 2);
    EXPECT_EQ(seen.owner, window.m_hWnd);
    EXPECT_EQ(seen.caption.str(), "velmora-box") << "a box without caption takes the app's name";
}

} // namespace
