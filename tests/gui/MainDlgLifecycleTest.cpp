// The main dialog's life: the start-up record, the steps of its initialisation, the on/off
// and exit commands, the buttons that only hide it, and "Memory error" when the shared
// record cannot be set up.
#include "pages/CGeneralPage.h"
#include "pages/CStatsPage.h"
#include "platform/qt/CMenu.h"
#include "platform/qt/TabControlWidget.h"
#include "settings/ReportLine.h"
#include "support/EventPump.h"
#include "support/MainDialogHarness.h"
#include "support/SafetyTimer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The toolbars the tray icon was given are its own business; read them through members of
// the class that declares them.
struct TrayToolbars : CSystemTray {
    // Naming the member through the derived class is what lets this struct reach it, yet the
    // pointer's type stays UINT CSystemTray::*, because the base declares the member. It can
    // therefore be applied to dlg.m_tray, which is not a TrayToolbars.
    static UINT CSystemTray::*Off() { return &TrayToolbars::m_offToolbarId; }
    static UINT CSystemTray::*On() { return &TrayToolbars::m_onToolbarId; }
    static CWnd* CSystemTray::*Target() { return &TrayToolbars::m_pTarget; }
};

// sendEvent delivers the key press before it returns and does not take ownership of the event, so
// a stack object is enough and the caller can check the result on its next line. No key release is
// sent.
void PressKey(CWnd& wnd, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(wnd.Widget(), &press);
}

class MainDlgStartupTest : public MainDialogHarness {};

// The peer fills the record before the dialog exists, so each zero read back afterwards was put
// there by the dialog's initialisation and is not just what a new record holds.
TEST_F(MainDlgStartupTest, StartupRecordReplacesWhatAnEarlierRunLeft) {
    ASSERT_TRUE(peer.Open());
    ControlBlock stale;
    std::memset(&stale, 0x5A, sizeof stale); // a text with no zero byte, junk in every field
    peer.WriteAll(stale);
    // With a list to read, loading sets listReloaded to 1. That makes the 0 expected below proof
    // of the later reset, where without the file it could mean that nothing was loaded.
    ASSERT_TRUE(testenv::WriteFile(AllowedFile(), "www.allowed.example\r\n"));

    ASSERT_TRUE(CreateDialog());

    const std::string bytes = peer.Bytes();
    EXPECT_EQ(bytes.substr(0, 200), std::string(200, '\0')) << "stale text not cleared";
    const ControlBlock now = peer.Read();
    EXPECT_EQ(now.disabled, 0);
    EXPECT_EQ(now.startWithIE, 0) << "the loaded value, not the start-up 1";
    EXPECT_EQ(now.hotkeyIndex, 2);
    EXPECT_EQ(now.listReloaded, 0) << "the list was read (1) and then reset at start-up";
    // Bytes 213-215 are the padding behind the one-byte listReloaded at 212. They held 0x5A too,
    // so this shows that the start-up record is written to its last byte.
    EXPECT_EQ(bytes.substr(213, 3), std::string(3, '\0'));
    // The stale text was cleared, not handled as a report.
    auto* stats = &dlg.m_tab.Statistics();
    EXPECT_EQ(stats->m_list.GetCount(), 0);
    EXPECT_FALSE(testenv::Exists(LogFile()));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainDlgStartupTest, WithoutInstallDirectoryTheStartupValuesStay) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Korvath\\velmora", 0, KEY_ALL_ACCESS, &key),
        ERROR_SUCCESS);
    // The value has to go before CreateDialog, which loads the settings. The record then keeps
    // startWithIE 1 and hotkeyIndex 0, where the test above sees the loaded 0 and 2.
    ASSERT_EQ(RegDeleteValueA(key, "InstallPath"), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(CreateDialog());
    const ControlBlock now = peer.Open() ? peer.Read() : ControlBlock{};
    EXPECT_EQ(now.startWithIE, 1);
    EXPECT_EQ(now.hotkeyIndex, 0);
    EXPECT_EQ(now.disabled, 0);
    // A report is still listed, and no log is written anywhere.
    peer.PlaceReport("no-install-dir.example");
    Poll();
    EXPECT_EQ(dlg.m_tab.Statistics().m_list.GetCount(), 1);
    EXPECT_EQ(peer.ReportText(), "");
    EXPECT_FALSE(testenv::Exists(LogFile()));
}

// Publications after start-up carry the settings only: a report the peer placed since the
// last poll survives them, bytes 0-199 untouched, and is handled by the next poll (the exit
// and the session's end leave the dialog object, so its poll still runs).
struct PublicationRow {
    // The table is built before any fixture exists, so a row cannot capture a dialog. The running
    // test passes its own harness and dialog to publish.
    const char* name;
    std::function<void(MainDialogHarness&, CMainDlg&)> publish;
};

// Rows show by their name in test output.
void PrintTo(const PublicationRow& row, std::ostream* out) {
    *out << row.name;
}

class MainDlgPublicationTest : public MainDialogHarness,
                               public ::testing::WithParamInterface<PublicationRow> {};

TEST_P(MainDlgPublicationTest, ReportPlacedBeforeThePublicationSurvives) {
    ASSERT_TRUE(CreateDialog());
    ASSERT_TRUE(peer.Open());
    peer.PlaceReport("http://late.example/pop");
    // The whole 200-byte field is compared, not just the text up to its zero byte, so a
    // publication that rewrote the tail of the field would show as well.
    const std::string textBefore = peer.Bytes().substr(0, ReportTextSize);
    GetParam().publish(*this, dlg);
    EXPECT_EQ(peer.Bytes().substr(0, ReportTextSize), textBefore);
    Poll();
    auto* stats = &dlg.m_tab.Statistics();
    ASSERT_EQ(stats->m_list.GetCount(), 1);
    CString line;
    stats->m_list.GetText(0, line);
    // The prefix holds the time of handling, which this test does not fix. Cutting off its 20
    // characters, as in "[09:05:07] killed : ", leaves just the reported text to compare.
    EXPECT_EQ(line.Mid(ReportPrefixLength).str(), "http://late.example/pop");
}

// The first two rows call the dialog's methods directly, the others go through its message
// handlers. SendMessage returns only when the handler is done, so the record can be compared
// straight after publish.
const PublicationRow kPublications[] = {
    {"PublishControlBlock", [](MainDialogHarness&, CMainDlg& d) { d.PublishControlBlock(); }},
    {"LoadSettings", [](MainDialogHarness&, CMainDlg& d) { d.LoadSettings(); }},
    {"ToggleBlocking",
     [](MainDialogHarness&, CMainDlg& d) { d.SendMessage(WM_COMMAND, ID_TOGGLE_BLOCKING, 0); }},
    {"OkButton", [](MainDialogHarness&, CMainDlg& d) { d.SendMessage(WM_COMMAND, IDOK, 0); }},
    {"ExitCommand", [](MainDialogHarness&, CMainDlg& d) { d.SendMessage(WM_COMMAND, ID_EXIT, 0); }},
    {"EndSession", [](MainDialogHarness&, CMainDlg& d) { d.SendMessage(WM_ENDSESSION, TRUE, 0); }},
};

// The row name becomes part of the test name, so names in the table must be unique and made of
// letters, digits or underscores. The same holds for the other tables here.
INSTANTIATE_TEST_SUITE_P(Publications, MainDlgPublicationTest, ::testing::ValuesIn(kPublications),
                         [](const auto& info) { return std::string(info.param.name); });

class MainDlgInitTest : public MainDialogHarness {
protected:
    // The base fixture must be set up first, since CreateDialog works on what it prepares. If the
    // assertion fails, the test body is not run, so the tests below can use dlg without checking
    // it.
    void SetUp() override {
        MainDialogHarness::SetUp();
        ASSERT_TRUE(CreateDialog());
    }
};

TEST_F(MainDlgInitTest, SystemMenuEntryOpensTheAboutBox) {
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // The cast comes before the subtraction: an empty menu gives -1 and stops at the assertion
    // below, where unsigned arithmetic would wrap to a huge index. At least two entries are needed
    // because last - 1 is read too.
    const int last = static_cast<int>(menu->GetMenuItemCount()) - 1;
    ASSERT_GE(last, 1);
    EXPECT_EQ(menu->GetMenuItemID(last), 16u);
    EXPECT_EQ(menu->GetMenuString(last).str(), "&About Velmora...");
    EXPECT_TRUE(menu->GetItem(last - 1)->separator);

    std::vector<UINT> opened;
    // The hook closes the box as soon as it opens; otherwise SendMessage would sit in the box's
    // modal loop waiting for a user. Comparing the whole vector later also proves that exactly one
    // dialog opened.
    ScopedModalHook hook([&](CDialog& d) {
        opened.push_back(d.TemplateId());
        d.EndDialog(IDOK);
    });
    dlg.SendMessage(WM_SYSCOMMAND, 16, 0);
    EXPECT_EQ(opened, std::vector<UINT>{IDD_ABOUTBOX});
}

TEST_F(MainDlgInitTest, IconsAreTheProgramIcon) {
    // The comparisons are between handles, not pictures, so they rely on repeated loads of one
    // resource giving the same handle.
    const HICON icon = LoadIconResource(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(dlg.m_hIcon, icon);
    EXPECT_EQ(dlg.GetIcon(TRUE), icon);
    EXPECT_EQ(dlg.GetIcon(FALSE), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON)), icon);
}

TEST_F(MainDlgInitTest, TrayIconIsRequestedOnceWithItsMenuAndToolbars) {
    const auto adds = tray.Of(NIM_ADD);
    ASSERT_EQ(adds.size(), 1u);
    const NOTIFYICONDATAA& data = adds[0].data;
    EXPECT_EQ(data.cbSize, NOTIFYICONDATAA_V1_SIZE);
    // The notification messages go to the tray object's own window, not to the dialog.
    EXPECT_EQ(data.hWnd, dlg.m_tray.m_hWnd);
    EXPECT_EQ(data.uID, 131u);
    EXPECT_EQ(data.uCallbackMessage, 1034u);
    EXPECT_EQ(data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(data.hIcon, dlg.m_hIcon);
    EXPECT_EQ(adds[0].Tip(), "Velmora");
    EXPECT_EQ(dlg.m_tray.*TrayToolbars::Off(), 134u);
    EXPECT_EQ(dlg.m_tray.*TrayToolbars::On(), 148u);
    EXPECT_EQ(dlg.m_tray.*TrayToolbars::Target(), &dlg);
    // The tray holds a pointer into the dialog's private copy, not a value of its own. A toggle or
    // a poll that changes m_block.disabled is visible to it at once, and m_block must stay at its
    // address while the tray uses it.
    EXPECT_EQ(dlg.m_tray.m_pDisabled, &dlg.m_block.disabled);
    EXPECT_TRUE(tray.Of(NIM_MODIFY).empty());
}

TEST_F(MainDlgInitTest, ThreeTabsAndThePagesPlacedBelowThem) {
    ASSERT_EQ(dlg.m_tab.GetItemCount(), 3);
    auto* tabs = dynamic_cast<TabControlWidget*>(dlg.m_tab.Widget());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->Tabs()->tabText(0), QString::fromUtf16(u"设置"));
    EXPECT_EQ(tabs->Tabs()->tabText(1), QString::fromUtf16(u"统计"));
    EXPECT_EQ(tabs->Tabs()->tabText(2), QString::fromUtf16(u"允许广告"));
    EXPECT_EQ(dlg.m_tab.GetCurSel(), 0);

    CRect tabRect;
    dlg.m_tab.GetWindowRect(&tabRect);
    // GetWindowRect answers in screen coordinates. Page geometry is relative to the parent, which
    // is the dialog, so the tab rectangle is moved into the dialog's client coordinates before the
    // two are compared.
    dlg.ScreenToClient(&tabRect);
    CRect item;
    ASSERT_TRUE(dlg.m_tab.GetItemRect(0, &item));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CDialog* page = dlg.m_tab.m_pages[i];
        ASSERT_NE(page->m_hWnd, nullptr);
        EXPECT_EQ(page->GetParent(), &dlg);
        // isVisibleTo asks whether the page would show if the dialog did. Plain visibility would
        // depend on the state of the dialog, which starts minimised and is soon hidden.
        EXPECT_EQ(page->Widget()->isVisibleTo(dlg.Widget()), i == 0) << "the General page in front";
        const QRect r = page->Widget()->geometry();
        EXPECT_GE(r.top(), tabRect.top + (item.bottom - item.top)) << "page covers the tab row";
        EXPECT_GE(r.left(), tabRect.left);
        // QRect::right() is the last pixel inside, CRect's right is one past it: a page starting
        // at 4 and 100 wide reports 103, while the matching CRect edge is 104. The same applies to
        // bottom.
        EXPECT_LE(r.right(), tabRect.right);
        EXPECT_LE(r.bottom(), tabRect.bottom);
        EXPECT_GT(r.width(), 0);
        EXPECT_GT(r.height(), 0);
    }
}

TEST_F(MainDlgInitTest, StartsMinimisedAndTimer2HidesItOnce) {
    EXPECT_TRUE(dlg.IsIconic());
    // The real timer 2 hides it shortly after start-up.
    EXPECT_TRUE(PumpUntil([&] { return !dlg.IsWindowVisible(); }, 5000ms));
    EXPECT_TRUE(dlg.m_hiddenOnce);
    dlg.ShowWindow(SW_SHOW);
    // The timer message is sent by hand after the window is shown again. As m_hiddenOnce is
    // already set, this second tick must leave the window visible.
    dlg.SendMessage(WM_TIMER, CMainDlg::kHideTimer, 0);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "timer 2 hides only once";
}

TEST_F(MainDlgInitTest, RealPollTimerHandlesAReport) {
    ASSERT_TRUE(peer.Open());
    peer.PlaceReport("timer.example");
    auto* stats = &dlg.m_tab.Statistics();
    // Poll() is deliberately absent: only the running timer 1, served while events are pumped, can
    // move the report into the list.
    EXPECT_TRUE(PumpUntil([&] { return stats->m_list.GetCount() == 1; }, 5000ms));
    EXPECT_EQ(peer.ReportText(), "");
}

TEST_F(MainDlgInitTest, ToggleTwiceFlipsPublishesAndSwapsTheTrayIcon) {
    ASSERT_TRUE(peer.Open());
    Command(ID_TOGGLE_BLOCKING);
    EXPECT_EQ(dlg.m_block.disabled, 1);
    EXPECT_EQ(peer.Read().disabled, 1) << "published at once";
    Command(ID_TOGGLE_BLOCKING);
    EXPECT_EQ(dlg.m_block.disabled, 0);
    EXPECT_EQ(peer.Read().disabled, 0);

    const auto changes = tray.Of(NIM_MODIFY);
    // Exactly two changes means one icon swap per toggle. The first sets disabled to 1 and shows
    // the off icon, the second returns it to 0 and brings the program icon back.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].data.hIcon, LoadIconResource(IDI_OFF));
    EXPECT_EQ(changes[1].data.hIcon, LoadIconResource(IDR_MAINFRAME));
    EXPECT_EQ(peer.Read().hotkeyIndex, 2) << "the other settings are published unchanged";
}

TEST_F(MainDlgInitTest, ToggleFlipsTheValueTheLastPollTook) {
    ASSERT_TRUE(peer.Open());
    ControlBlock block = peer.Read();
    block.disabled = 1; // changed in the section by someone else
    peer.WriteAll(block);
    Poll();
    // The toggle flips the private copy, not the section. The poll took the 1 into m_block, so the
    // toggle publishes 0; without that poll m_block would still hold 0 and the toggle would
    // publish 1.
    Command(ID_TOGGLE_BLOCKING);
    EXPECT_EQ(peer.Read().disabled, 0);
    EXPECT_EQ(tray.Of(NIM_MODIFY).back().data.hIcon, LoadIconResource(IDR_MAINFRAME));
}

TEST_F(MainDlgInitTest, EndSessionThatIsNotEndingChangesNothing) {
    ASSERT_TRUE(peer.Open());
    // FALSE means that the session end was called off, so the dialog must neither publish blocking
    // off nor close.
    dlg.SendMessage(WM_ENDSESSION, FALSE, 0);
    EXPECT_EQ(peer.Read().disabled, 0);
    EXPECT_NE(CWnd::FromHandle(dlg.m_hWnd), nullptr);
}

// Ways of leaving the program: each publishes blocking off and ends the modal run.
struct ExitRow {
    const char* name;
    std::function<void(CWnd&)> act;
};

void PrintTo(const ExitRow& row, std::ostream* out) {
    *out << row.name;
}

// The messages are posted, not sent, so they wait in the queue and the modal loop handles them
// after act has returned.
const ExitRow kExits[] = {
    {"ExitCommand", [](CWnd& w) { w.PostMessage(WM_COMMAND, ID_EXIT, 0); }},
    {"ExitWhileBlockingOff",
     [](CWnd& w) {
         // Posted messages keep their order: the toggle sets disabled to 1 first, then the exit
         // must leave it at 1. An exit that flipped the value instead of setting it would publish
         // 0 here.
         w.PostMessage(WM_COMMAND, ID_TOGGLE_BLOCKING, 0);
         w.PostMessage(WM_COMMAND, ID_EXIT, 0);
     }},
    {"EndSession", [](CWnd& w) { w.PostMessage(WM_ENDSESSION, TRUE, 0); }},
};

class MainDlgExitTest : public MainDialogHarness, public ::testing::WithParamInterface<ExitRow> {};

TEST_P(MainDlgExitTest, PublishesDisabledAndEndsTheModalRun) {
    ASSERT_TRUE(peer.Open());
    std::intptr_t result = 0;
    {
        // The inner scope destroys this dialog before the tray checks below, which need the
        // NIM_DELETE request sent when the object goes away.
        CMainDlg modal;
        app.m_pMainWnd = &modal;
        result = RunModal(modal, [&](CDialog&) { GetParam().act(modal); });
        // Cleared while modal still exists, so the application never holds a pointer to a
        // destroyed window.
        app.m_pMainWnd = nullptr;
        EXPECT_EQ(peer.Read().disabled, 1);
    }
    EXPECT_EQ(result, IDCANCEL);
    // The dialog object is gone: its tray icon left the notification area.
    ASSERT_FALSE(tray.Of(NIM_DELETE).empty());
    EXPECT_EQ(tray.requests.back().message, NIM_DELETE);
    // The peer has its own view of the record and can read it after the dialog is gone. Reading
    // again shows that destruction did not change what the exit published.
    const ControlBlock last = peer.Read();
    EXPECT_EQ(last.disabled, 1);
    EXPECT_EQ(last.hotkeyIndex, 2);
}

INSTANTIATE_TEST_SUITE_P(Exits, MainDlgExitTest, ::testing::ValuesIn(kExits),
                         [](const auto& info) { return std::string(info.param.name); });

// OK saves the pages and hides; Cancel, Esc and the close box only hide. None ends the run.
struct HideRow {
    const char* name;
    std::function<void(CMainDlg&)> act;
    bool saves;
};

void PrintTo(const HideRow& row, std::ostream* out) {
    *out << row.name;
}

// These rows serve two suites. With a working record each one hides the window and saves decides
// what is written; after "Memory error" each one must end the run and none may save.
const HideRow kHides[] = {
    {"OkButton", [](CMainDlg& d) { d.SendMessage(WM_COMMAND, IDOK, 0); }, true},
    {"Enter", [](CMainDlg& d) { PressKey(d, Qt::Key_Return); }, true},
    {"CancelButton", [](CMainDlg& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); }, false},
    {"Escape", [](CMainDlg& d) { PressKey(d, Qt::Key_Escape); }, false},
    {"CloseBox", [](CMainDlg& d) { d.Widget()->close(); }, false},
};

class MainDlgHideTest : public MainDialogHarness, public ::testing::WithParamInterface<HideRow> {};

TEST_P(MainDlgHideTest, HidesTheWindowAndSavesOnlyOnOk) {
    ASSERT_TRUE(CreateDialog());
    ASSERT_TRUE(peer.Open());
    // The dialog starts minimised and its timer would hide it anyway, so it is shown first. Only
    // then does the hidden state below come from the action under test.
    dlg.SendMessage(WM_COMMAND, ID_SHOW_SETTINGS, 0);
    ASSERT_TRUE(dlg.IsWindowVisible());
    auto* general = &dlg.m_tab.General();
    // The loaded index is 2. Choosing 1 makes a save visible: the record reads 1 if the page was
    // saved and published, and still 2 if it was not.
    general->m_hotkeyCombo.SetCurSel(1); // an edit on the page
    const std::string optionsBefore = testenv::ReadFile(OptionFile());

    GetParam().act(dlg);

    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_NE(CWnd::FromHandle(dlg.m_hWnd), nullptr) << "the dialog does not end";
    if (GetParam().saves) {
        EXPECT_NE(testenv::ReadFile(OptionFile()).find("DISABLE=1"), std::string::npos);
        EXPECT_EQ(peer.Read().hotkeyIndex, 1) << "the saved settings are published";
    } else {
        EXPECT_EQ(testenv::ReadFile(OptionFile()), optionsBefore);
        EXPECT_EQ(peer.Read().hotkeyIndex, 2);
        EXPECT_EQ(general->m_hotkeyCombo.GetCurSel(), 1) << "the edit stays for the next OK";
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, MainDlgHideTest, ::testing::ValuesIn(kHides),
                         [](const auto& info) { return std::string(info.param.name); });

// Ways the shared record cannot be set up. Each leaves "Memory error" and a bare window.
struct SetupFailureRow {
    const char* name;
    // Prepares the failure; false skips the row on this machine.
    std::function<bool()> prepare;
};

void PrintTo(const SetupFailureRow& row, std::ostream* out) {
    *out << row.name;
}

// The target is a proper private directory, mode 0700, so the link itself is the only reason left
// for refusing it. The fs calls throw on failure, which fails the test instead of skipping the
// row.
bool MakeRuntimeDirLink() {
    const std::string real = testenv::Root() + "/real-run";
    const std::string link = testenv::Root() + "/link-run";
    fs::create_directory(real);
    ::chmod(real.c_str(), 0700);
    fs::create_directory_symlink(real, link);
    testenv::SetEnv("XDG_RUNTIME_DIR", link);
    return true;
}

const SetupFailureRow kSetupFailures[] = {
    {"SectionSmallerThanTheRecord",
     [] {
         // 100 bytes are fewer than the record's 216 (200 of text and 16 of settings). Mode 0600
         // keeps the permissions from being a second reason for the failure.
         return testenv::WriteFile(testenv::RuntimeDir() + "/Varnel", std::string(100, 'x')) &&
                ::chmod((testenv::RuntimeDir() + "/Varnel").c_str(), 0600) == 0;
     }},
    {"RuntimeDirIsALink", MakeRuntimeDirLink},
    {"RuntimeDirOfAnotherUser",
     [] {
         // Only root can give the directory away (CI runs as root).
         return ::geteuid() == 0 && ::chown(testenv::RuntimeDir().c_str(), 65534, 65534) == 0;
     }},
    {"RuntimeDirWritableByOthers",
     [] { return ::chmod(testenv::RuntimeDir().c_str(), 0777) == 0; }},
    {"MutexNameTakenByADirectory",
     [] { return fs::create_directory(testenv::RuntimeDir() + "/VarnelMutex"); }},
};

class MainDlgSetupFailureTest : public MainDialogHarness,
                                public ::testing::WithParamInterface<SetupFailureRow> {};

TEST_P(MainDlgSetupFailureTest, ShowsMemoryErrorAndStopsInitialising) {
    // The failure must be in place before CreateDialog, because the shared record is set up during
    // the dialog's initialisation.
    if (!GetParam().prepare())
        GTEST_SKIP() << "cannot prepare this failure here";
    const std::string sectionBefore = testenv::ReadFile(testenv::RuntimeDir() + "/Varnel");

    ASSERT_TRUE(CreateDialog());

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Memory error");
    EXPECT_EQ(boxes.boxes[0].caption, "velmora");
    EXPECT_EQ(boxes.boxes[0].type, MB_OK);
    // The box is owned by the dialog, so the window already existed when the set-up failed. That
    // is why a bare window remains to be checked below.
    EXPECT_EQ(boxes.boxes[0].owner, dlg.m_hWnd);
    EXPECT_EQ(dlg.m_shared.GetView(), nullptr);
    // Nothing after the failed step happened: no tray icon, no tabs, no pages, no timers.
    EXPECT_TRUE(tray.requests.empty());
    EXPECT_EQ(dlg.m_tab.GetItemCount(), 0);
    for (CDialog* page : dlg.m_tab.m_pages)
        EXPECT_EQ(page->m_hWnd, nullptr);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsIconic());
    PumpEvents(400ms); // timer 2 would have hidden it by now
    EXPECT_TRUE(dlg.IsWindowVisible());
    // A poll tick has nothing to read and nothing to write.
    Poll();
    Command(ID_TOGGLE_BLOCKING);
    // Neither the tick nor the toggle may write to a section the dialog failed to set up, so for
    // the undersized file its 100 bytes must still be there unchanged.
    EXPECT_EQ(testenv::ReadFile(testenv::RuntimeDir() + "/Varnel"), sectionBefore);
}

INSTANTIATE_TEST_SUITE_P(Failures, MainDlgSetupFailureTest, ::testing::ValuesIn(kSetupFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// After "Memory error" every way of closing the dialog ends the program, and OK saves and
// publishes nothing.
class MainDlgAfterMemoryErrorTest : public MainDialogHarness,
                                    public ::testing::WithParamInterface<HideRow> {};

TEST_P(MainDlgAfterMemoryErrorTest, ClosingEndsTheRunWithoutSaving) {
    // A directory under the mutex's name is the failure used for every row, as it needs no special
    // rights and does not depend on the machine's user.
    ASSERT_TRUE(fs::create_directory(testenv::RuntimeDir() + "/VarnelMutex"));
    const std::string optionsBefore = testenv::ReadFile(OptionFile());
    std::intptr_t result = 0;
    {
        CMainDlg modal;
        app.m_pMainWnd = &modal;
        result = RunModal(modal, [&](CDialog&) { GetParam().act(modal); });
        app.m_pMainWnd = nullptr;
    }
    // The exact result is left open, since the rows close the dialog in different ways. It only
    // has to differ from the value that RunModal gives for a dialog that did not end.
    EXPECT_NE(result, kStuckModalResult) << "the dialog did not end";
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Memory error");
    EXPECT_EQ(testenv::ReadFile(OptionFile()), optionsBefore);
    EXPECT_FALSE(testenv::Exists(AllowedFile()));
    EXPECT_FALSE(testenv::Exists(testenv::RuntimeDir() + "/Varnel"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, MainDlgAfterMemoryErrorTest, ::testing::ValuesIn(kHides),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
