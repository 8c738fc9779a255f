// The tray icon on a recording notification area: the add request and its record, the
// version test, the icon changes and the removal, the callback's identifier test and the
// left-button show and hide.
#include "platform/Version.h"
#include "platform/qt/CWinApp.h"
#include "platform/qt/User.h"
#include "res/ResourceIds.h"
#include "support/FakeVersion.h"
#include "support/NotifyAreaRecorder.h"
#include "support/UiHookGuards.h"
#include "tray/BCMenu.h"
#include "tray/CSystemTray.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The members the tray keeps for itself, read from a class of the same family.
struct InspectedTray : CSystemTray {
    using CSystemTray::m_iconAdded;
    using CSystemTray::m_iconData;
    using CSystemTray::m_offToolbarId;
    using CSystemTray::m_onToolbarId;
    using CSystemTray::m_pTarget;
};

// A hidden window that remembers the messages it was sent, in order.
class RecordingWnd : public CWnd {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    bool Create() { return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Recorded before the base class acts, so a message that the default handling sends in
        // turn lands after the one that caused it.
        // LeftClickHidesAVisibleTargetAndRestoresAHiddenOne relies on this when it looks at
        // messages[0].
        messages.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<Message> messages;
};

class TrayApp : public CWinApp {
public:
    TrayApp() : CWinApp("velmora") {}
};

class TrayIconTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the icon and
    // both windows without checking them again. The target is handed to the tray and the owner is
    // the application's main window. Being separate recorders, they show which of the two a
    // message went to.
    void SetUp() override {
        icon = LoadIconResource(IDR_MAINFRAME);
        ASSERT_NE(icon, nullptr) << "the program icon is not in the resource bundle";
        ASSERT_TRUE(owner.Create());
        ASSERT_TRUE(target.Create());
        app.m_pMainWnd = &owner;
    }

    // Makes the standard add request for the target window and gives back the tray's own answer.
    // m_pDisabled is set after the call and whatever the answer was, so it points at the fixture's
    // counter even when the add is refused.
    BOOL Add(const char* tip = "Velmora") {
        const BOOL added = tray->AddTrayIcon(&target, WM_TRAY_NOTIFY, tip, icon, IDR_TRAYMENU,
                                             IDR_TOOLBAR_OFF, IDR_TOOLBAR_ON);
        tray->m_pDisabled = &disabled;
        return added;
    }
    // SendMessage returns only when the window procedure is done, so the result is the handler's
    // answer and its direct effects can be checked on the next line. The icon's identifier travels
    // in wParam and the mouse message in lParam.
    LRESULT Notify(WPARAM id, LPARAM event) { return tray->SendMessage(WM_TRAY_NOTIFY, id, event); }

    HICON icon = nullptr;
    TrayApp app;
    NotifyAreaRecorder shell;
    RecordingWnd owner;
    RecordingWnd target;
    int disabled = 0;
    // Declared last so that it is destroyed first. Its destructor may still send a removal request
    // and it holds pointers to target and disabled, so the recorder, the windows and the counter
    // have to outlive it.
    std::unique_ptr<InspectedTray> tray = std::make_unique<InspectedTray>();
};

TEST_F(TrayIconTest, ConstructionShowsNothing) {
    EXPECT_EQ(tray->m_iconAdded, 0);
    EXPECT_EQ(tray->m_hWnd, nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&tray->m_iconData);
    // Compares the record byte by byte, padding included, so it has to be zeroed as a whole block;
    // clearing the named fields one at a time might not be enough.
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof tray->m_iconData),
              std::vector<unsigned char>(sizeof tray->m_iconData, 0));
    EXPECT_TRUE(shell.requests.empty());
}

TEST_F(TrayIconTest, AddHandsTheShellTheWholeRecord) {
    ASSERT_TRUE(Add());

    // Fatal on purpose: indexing requests[0] in an empty vector would be undefined behaviour.
    ASSERT_EQ(shell.requests.size(), 1u);
    const auto& request = shell.requests[0];
    EXPECT_EQ(request.message, NIM_ADD);
    // The record's size on 32-bit Windows: six four-byte fields make 24, and the 64-byte tip
    // brings it to 88.
    EXPECT_EQ(request.data.cbSize, 88u);
    EXPECT_NE(request.data.hWnd, nullptr);
    EXPECT_EQ(request.data.hWnd, tray->m_hWnd);
    EXPECT_EQ(request.data.uID, IDR_TRAYMENU);
    EXPECT_EQ(request.data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // The three flags are 1, 2 and 4. The plain number also pins the values of the constants,
    // which the line above would not notice changing.
    EXPECT_EQ(request.data.uFlags, 7u);
    // WM_USER is 1024, so this is WM_USER + 10, written out so that a change to WM_TRAY_NOTIFY
    // shows up here.
    EXPECT_EQ(request.data.uCallbackMessage, 1034u);
    EXPECT_EQ(request.data.hIcon, icon);
    EXPECT_EQ(request.Tip(), "Velmora");

    EXPECT_EQ(tray->m_iconAdded, TRUE);
    EXPECT_EQ(tray->m_offToolbarId, IDR_TOOLBAR_OFF);
    EXPECT_EQ(tray->m_onToolbarId, IDR_TOOLBAR_ON);
    EXPECT_EQ(tray->m_pTarget, &target);
    // The hidden window receives the notifications and is never shown.
    EXPECT_EQ(CWnd::FromHandle(tray->m_hWnd), tray.get());
    EXPECT_FALSE(tray->IsWindowVisible());
}

TEST_F(TrayIconTest, RefusedAddLeavesTheWindowButNoIcon) {
    // The recorder still notes the request but answers FALSE. The hidden window is created before
    // the shell is asked, because its handle is part of the request, so it remains after the
    // refusal.
    shell.result = FALSE;
    EXPECT_FALSE(Add());
    EXPECT_EQ(tray->m_iconAdded, 0);
    EXPECT_NE(tray->m_hWnd, nullptr);

    // Without an icon nothing more reaches the shell, to the end.
    EXPECT_FALSE(tray->SetTrayIcon(icon));
    // The cast picks the overload that takes a resource number instead of an icon handle.
    EXPECT_FALSE(tray->SetTrayIcon(static_cast<UINT>(IDI_FLASH)));
    tray->RemoveTrayIcon();
    tray.reset();
    // The one request is the refused add. The icon changes, the removal and the destructor all
    // stopped at m_iconAdded being 0.
    EXPECT_EQ(shell.requests.size(), 1u);
}

TEST_F(TrayIconTest, WithoutATrayHostTheAddFailsAndNothingMoreIsAsked) {
    // The desktop's own notification area; the offscreen test display has no tray host.
    NotifyAreaBackend* const recorder = SetNotifyAreaBackend(nullptr);
    // Puts the recorder back when the body ends, also if it ends early, so the replaced backend
    // does not carry over beyond this test.
    struct Restore {
        NotifyAreaBackend* backend;
        ~Restore() { SetNotifyAreaBackend(backend); }
    } restore{recorder};

    EXPECT_FALSE(Add());
    EXPECT_EQ(tray->m_iconAdded, 0);
    EXPECT_FALSE(tray->SetTrayIcon(static_cast<UINT>(IDI_FLASH)));
    tray->RemoveTrayIcon();
    // Destroyed by hand so that the destructor runs while the desktop's own area is still in
    // place; the fixture would destroy the tray only after the recorder is back.
    tray.reset();
}

// Tips up to the field's 63 characters are kept whole; longer ones are cut to 63.
struct TipRow {
    const char* name;
    std::string tip;
    std::string shown;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of its raw contents. The other row types do the same.
void PrintTo(const TipRow& row, std::ostream* out) {
    *out << row.name;
}

// The overlong tips continue with a different letter, so a cut in the wrong place changes the text
// as well as the length. FarTooLong has 563 characters, enough to run well past the field if the
// copy were unbounded.
std::vector<TipRow> TipRows() {
    const std::string sixtyThree(63, 'a');
    return {
        {"Empty", "", ""},
        {"Short", "Velmora", "Velmora"},
        {"Chinese", "弹出广告拦截", "弹出广告拦截"},
        {"ExactlyFull", sixtyThree, sixtyThree},
        {"OneTooLong", sixtyThree + "b", sixtyThree},
        {"FarTooLong", sixtyThree + std::string(500, 'c'), sixtyThree},
    };
}

// Each row gets a fixture of its own, so every tip starts with a new tray and an empty recorder.
class TrayTipTest : public TrayIconTest, public ::testing::WithParamInterface<TipRow> {};

TEST_P(TrayTipTest, IsKeptUpToTheFieldAndCutBeyondIt) {
    const TipRow& row = GetParam();
    ASSERT_TRUE(Add(row.tip.c_str()));
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].Tip(), row.shown);
    // The zero directly follows the text: index 7 for "Velmora", and index 63 for a full tip,
    // where it is the same byte as the next check.
    EXPECT_EQ(tray->m_iconData.szTip[row.shown.size()], '\0');
    EXPECT_EQ(tray->m_iconData.szTip[63], '\0') << "the field always ends with its zero";
    // The members behind the record are untouched by a long tip.
    EXPECT_EQ(tray->m_offToolbarId, IDR_TOOLBAR_OFF);
    EXPECT_EQ(tray->m_onToolbarId, IDR_TOOLBAR_ON);
}

INSTANTIATE_TEST_SUITE_P(Tips, TrayTipTest, ::testing::ValuesIn(TipRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The add is refused below major version 4, read from the low byte of the version number.
struct VersionRow {
    const char* name;
    DWORD platform;
    DWORD major;
    DWORD minor;
    bool added;
};
void PrintTo(const VersionRow& row, std::ostream* out) {
    *out << row.name;
}

const VersionRow kVersions[] = {
    {"Win32sOn3", VER_PLATFORM_WIN32s, 3, 11, false},
    {"Nt351", VER_PLATFORM_WIN32_NT, 3, 51, false},
    {"Windows95", VER_PLATFORM_WIN32_WINDOWS, 4, 0, true},
    {"Nt4", VER_PLATFORM_WIN32_NT, 4, 0, true},
    {"Xp", VER_PLATFORM_WIN32_NT, 5, 1, true},
    {"Seven", VER_PLATFORM_WIN32_NT, 6, 1, true},
};

class TrayVersionTest : public TrayIconTest, public ::testing::WithParamInterface<VersionRow> {};

TEST_P(TrayVersionTest, DecidesWhetherTheIconIsAdded) {
    const VersionRow& row = GetParam();
    // Has to be in place before Add, since the version test is made during the add.
    FakeVersion version(row.platform, row.major, row.minor, 1000);

    EXPECT_EQ(Add() != FALSE, row.added);
    EXPECT_EQ(tray->m_iconAdded != 0, row.added);
    EXPECT_EQ(shell.Of(NIM_ADD).size(), row.added ? 1u : 0u);
    // An old system gets no hidden window either.
    EXPECT_EQ(tray->m_hWnd != nullptr, row.added);
}

INSTANTIATE_TEST_SUITE_P(Systems, TrayVersionTest, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayIconTest, IconChangeSendsTheIconOnlyAndPassesOnTheShellsAnswer) {
    ASSERT_TRUE(Add());
    const HICON flash = LoadIconResource(IDI_FLASH);
    ASSERT_NE(flash, nullptr);

    EXPECT_TRUE(tray->SetTrayIcon(flash));
    // From here the shell refuses. The second change is still sent and recorded, and only the
    // return value tells the caller that it failed.
    shell.result = FALSE;
    EXPECT_FALSE(tray->SetTrayIcon(icon));

    const auto changes = shell.Of(NIM_MODIFY);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].data.uFlags, NIF_ICON);
    EXPECT_EQ(changes[0].data.hIcon, flash);
    EXPECT_EQ(changes[0].data.uID, IDR_TRAYMENU);
    EXPECT_EQ(changes[0].data.hWnd, tray->m_hWnd);
    EXPECT_EQ(changes[1].data.hIcon, icon);
    // The tip and the callback stay as the shell already has them.
    EXPECT_EQ(changes[1].data.uCallbackMessage, 1034u);
    EXPECT_EQ(changes[1].Tip(), "Velmora");
}

// The resource form loads the icon by its number; an unknown number asks for a null icon.
struct IconIdRow {
    const char* name;
    UINT id;
    bool exists;
};
void PrintTo(const IconIdRow& row, std::ostream* out) {
    *out << row.name;
}

const IconIdRow kIconIds[] = {
    {"Normal", IDR_MAINFRAME, true},
    {"Flash", IDI_FLASH, true},
    {"Off", IDI_OFF, true},
    {"Unknown", 4242, false},
    // Taken as a 16-bit number, as resource numbers are.
    {"FlashInTheLowWord", 0x10000 + IDI_FLASH, true},
};

class TrayIconIdTest : public TrayIconTest, public ::testing::WithParamInterface<IconIdRow> {};

TEST_P(TrayIconIdTest, LoadsTheIconResource) {
    const IconIdRow& row = GetParam();
    ASSERT_TRUE(Add());
    tray->SetTrayIcon(row.id);

    const auto changes = shell.Of(NIM_MODIFY);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].data.uFlags, NIF_ICON);
    if (row.exists) {
        EXPECT_NE(changes[0].data.hIcon, nullptr);
        // For FlashInTheLowWord the mask turns 0x10000 + IDI_FLASH back into IDI_FLASH. Comparing
        // handles works only as long as loading the same number twice gives the same handle.
        EXPECT_EQ(changes[0].data.hIcon, LoadIconResource(row.id & 0xFFFF));
    } else {
        // A missing resource does not stop the request: the change still goes to the shell, with
        // the icon flag set and a null handle.
        EXPECT_EQ(changes[0].data.hIcon, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, TrayIconIdTest, ::testing::ValuesIn(kIconIds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayIconTest, IconChangeBeforeTheAddOrAfterTheRemovalIsRefusedWithoutTheShell) {
    EXPECT_FALSE(tray->SetTrayIcon(icon));
    EXPECT_FALSE(tray->SetTrayIcon(static_cast<UINT>(IDI_OFF)));
    EXPECT_TRUE(shell.requests.empty());

    ASSERT_TRUE(Add());
    tray->RemoveTrayIcon();
    const std::size_t before = shell.requests.size();
    EXPECT_FALSE(tray->SetTrayIcon(icon));
    EXPECT_FALSE(tray->SetTrayIcon(static_cast<UINT>(IDI_OFF)));
    EXPECT_EQ(shell.requests.size(), before);
}

TEST_F(TrayIconTest, RemovalAsksTheShellOnceWithNoFlags) {
    ASSERT_TRUE(Add());
    tray->RemoveTrayIcon();
    // The first call cleared m_iconAdded, so this one returns without asking the shell.
    tray->RemoveTrayIcon();

    const auto removals = shell.Of(NIM_DELETE);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].data.uFlags, 0u);
    EXPECT_EQ(removals[0].data.uID, IDR_TRAYMENU);
    EXPECT_EQ(removals[0].data.hWnd, tray->m_hWnd);
    EXPECT_EQ(tray->m_iconAdded, 0);
    // Destruction after an explicit removal asks nothing more.
    tray.reset();
    EXPECT_EQ(shell.Of(NIM_DELETE).size(), 1u);
}

TEST_F(TrayIconTest, DestructionRemovesTheIconAndTheHiddenWindow) {
    ASSERT_TRUE(Add());
    // Copied out first, because the tray and its m_hWnd are gone after the reset.
    const HWND hidden = tray->m_hWnd;
    tray.reset();

    ASSERT_EQ(shell.requests.size(), 2u);
    EXPECT_EQ(shell.requests[1].message, NIM_DELETE);
    EXPECT_EQ(shell.requests[1].data.hWnd, hidden);
    EXPECT_EQ(CWnd::FromHandle(hidden), nullptr);
}

TEST_F(TrayIconTest, NotificationForAnotherIdentifierIsIgnored) {
    ASSERT_TRUE(Add());
    target.ShowWindow(SW_SHOW);
    int menus = 0;
    ScopedPopupHook hook([&menus](CMenu&, int, int) {
        ++menus;
        return 0u;
    });
    // Both styles are set to a known value so that a handler that touched them before testing the
    // identifier would be caught.
    BCMenu::SetThemedDrawMode(1);
    BCMenu::SetClassicDrawMode(1);

    // The last value has the right low word but a higher bit set. It is refused only because the
    // whole wParam is compared, unlike the event, of which just the low word counts.
    for (WPARAM id : {WPARAM{0}, WPARAM{130}, WPARAM{132}, WPARAM{IDR_TRAYMENU + 0x10000}}) {
        EXPECT_EQ(Notify(id, WM_RBUTTONUP), 0) << id;
        EXPECT_EQ(Notify(id, WM_LBUTTONUP), 0) << id;
    }
    // Lets anything that was posted rather than sent run now, so a delayed menu or message would
    // be seen by the checks below.
    QCoreApplication::processEvents();

    EXPECT_EQ(menus, 0);
    EXPECT_TRUE(target.IsWindowVisible());
    EXPECT_TRUE(owner.messages.empty());
    // Ignored before anything else: the drawing styles stay as they were.
    EXPECT_EQ(BCMenu::ThemedDrawMode(), 1);
    EXPECT_EQ(BCMenu::ClassicDrawMode(), 1);
    // The styles are static in BCMenu and outlast this test, so they are set again for the tests
    // that follow.
    BCMenu::SetThemedDrawMode(1);
    BCMenu::SetClassicDrawMode(0);
}

TEST_F(TrayIconTest, OnlyTheCallbackMessageReachesTheTrayHandler) {
    ASSERT_TRUE(Add());
    target.ShowWindow(SW_SHOW);
    // Another message with the same parameters is the window's ordinary business.
    EXPECT_EQ(tray->SendMessage(WM_TRAY_NOTIFY + 1, IDR_TRAYMENU, WM_LBUTTONUP), 0);
    EXPECT_TRUE(target.IsWindowVisible());
    // The same parameters do work with the right message number, which shows that the number alone
    // made the difference above.
    EXPECT_EQ(Notify(IDR_TRAYMENU, WM_LBUTTONUP), 1);
    EXPECT_FALSE(target.IsWindowVisible());
}

TEST_F(TrayIconTest, LeftClickHidesAVisibleTargetAndRestoresAHiddenOne) {
    ASSERT_TRUE(Add());
    target.ShowWindow(SW_SHOW);

    EXPECT_EQ(Notify(IDR_TRAYMENU, WM_LBUTTONUP), 1);
    EXPECT_FALSE(target.IsWindowVisible());

    // Drops what the showing and hiding left behind, so messages[0] is the first message caused by
    // the second click.
    target.messages.clear();
    EXPECT_EQ(Notify(IDR_TRAYMENU, WM_LBUTTONUP), 1);
    EXPECT_TRUE(target.IsWindowVisible());
    ASSERT_FALSE(target.messages.empty());
    EXPECT_EQ(target.messages[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(target.messages[0].wParam, SC_RESTORE);
    EXPECT_EQ(target.messages[0].lParam, 0);
}

TEST_F(TrayIconTest, LeftClickRestoresAMinimisedHiddenTarget) {
    ASSERT_TRUE(Add());
    target.ShowWindow(SW_MINIMIZE);
    // Hidden after being minimised, as minimising would make a hidden window visible again. Merely
    // showing the target would leave it iconic, so the last check needs a real restore.
    target.ShowWindow(SW_HIDE);

    EXPECT_EQ(Notify(IDR_TRAYMENU, WM_LBUTTONUP), 1);
    EXPECT_TRUE(target.IsWindowVisible());
    EXPECT_FALSE(target.IsIconic());
}

// Presses, double clicks and moves are handled by doing nothing.
struct EventRow {
    const char* name;
    LPARAM event;
};
void PrintTo(const EventRow& row, std::ostream* out) {
    *out << row.name;
}

const EventRow kQuietEvents[] = {
    {"MouseMove", WM_MOUSEMOVE},
    {"LeftDown", WM_LBUTTONDOWN},
    {"LeftDouble", WM_LBUTTONDBLCLK},
    {"RightDown", WM_RBUTTONDOWN},
    {"RightDouble", WM_RBUTTONDBLCLK},
    {"Zero", 0},
    // Only the low 16 bits name the mouse message: these are moves, not releases.
    {"MoveWithHighBits", 0x7F0000 | WM_MOUSEMOVE},
};

class TrayQuietEventTest : public TrayIconTest, public ::testing::WithParamInterface<EventRow> {};

TEST_P(TrayQuietEventTest, IsHandledAndChangesNothing) {
    ASSERT_TRUE(Add());
    target.ShowWindow(SW_SHOW);
    int menus = 0;
    ScopedPopupHook hook([&menus](CMenu&, int, int) {
        ++menus;
        return 0u;
    });

    // The answer is 1 even though nothing happens: the event belongs to this icon and counts as
    // handled, whereas a foreign identifier gets 0.
    EXPECT_EQ(Notify(IDR_TRAYMENU, GetParam().event), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(menus, 0);
    EXPECT_TRUE(target.IsWindowVisible());
    EXPECT_TRUE(owner.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Events, TrayQuietEventTest, ::testing::ValuesIn(kQuietEvents),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayIconTest, ReleasesAreRecognisedByTheLowWordOfTheEvent) {
    ASSERT_TRUE(Add());
    target.ShowWindow(SW_SHOW);
    // The event is 0x30202; its low word 0x0202 is WM_LBUTTONUP, so the higher bits must not keep
    // the click from hiding the target.
    EXPECT_EQ(Notify(IDR_TRAYMENU, 0x30000 | WM_LBUTTONUP), 1);
    EXPECT_FALSE(target.IsWindowVisible());
}

} // namespace
