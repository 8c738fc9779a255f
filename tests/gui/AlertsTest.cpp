// The alerts of a handled report: tone, wav sound and icon flash in that order, each by its
// switch; wav paths that cannot be played; the flash's seven ticks of timer 3, on and off,
// restarted by a later report; and the tray menu and left click working on the main dialog.
#include "pages/CStatsPage.h"
#include "platform/qt/CWndPrivate.h"
#include "platform/qt/Toolbar.h"
#include "platform/qt/User.h"
#include "support/EventPump.h"
#include "support/FakeVersion.h"
#include "support/MainDialogHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr UINT_PTR kFlashTimer = CMainDlg::kFlashTimer;

class AlertsTest : public MainDialogHarness {
protected:
    // The peer opens only after the dialog has been created. Start-up must have added exactly one
    // tray icon; that request and any start-up sound are then dropped, because the tests compare
    // whole lists and would otherwise see them as extra entries.
    void SetUp() override {
        MainDialogHarness::SetUp();
        ASSERT_TRUE(CreateDialog());
        ASSERT_TRUE(peer.Open());
        ASSERT_EQ(tray.Of(NIM_ADD).size(), 1u);
        tray.requests.clear();
        sound.calls.clear();
    }

    // One report per poll: the address is placed first, then the poll lets the dialog find it.
    // Switches have to be set before this call, since the alerts are over or started when it
    // returns.
    void Report(const std::string& address) {
        peer.PlaceReport(address);
        Poll();
    }
    // Delivers the tick straight to the dialog without waiting for the interval, and whether or
    // not the timer is running.
    void FlashTick() { dlg.SendMessage(WM_TIMER, kFlashTimer, 0); }

    bool FlashTimerRuns() const { return dlg.Private()->timers.count(kFlashTimer) != 0; }
    int FlashTimerPeriod() const {
        // Looks the timer up with find, so asking never creates an entry. A stopped timer gives
        // -1, which no running interval can equal.
        auto it = dlg.Private()->timers.find(kFlashTimer);
        return it == dlg.Private()->timers.end() ? -1 : it->second->interval();
    }

    // The icons the tray was changed to, in order, by resource number.
    std::vector<UINT> IconChanges() const {
        // Tray requests carry icon handles, so they are turned back into resource numbers here.
        // This works only while loading the same resource again yields the handle the dialog used.
        const std::map<HICON, UINT> numbers = {{LoadIconResource(IDR_MAINFRAME), IDR_MAINFRAME},
                                               {LoadIconResource(IDI_FLASH), IDI_FLASH},
                                               {LoadIconResource(IDI_OFF), IDI_OFF}};
        std::vector<UINT> out;
        // Takes in changes from any cause, so a blocking toggle appears among the flash frames in
        // the order it happened.
        for (const auto& change : tray.Of(NIM_MODIFY)) {
            auto it = numbers.find(change.data.hIcon);
            // An unknown icon is kept as 0 rather than skipped, so it shows as a mismatch and the
            // positions of the others stay right.
            out.push_back(it == numbers.end() ? 0 : it->second);
        }
        return out;
    }

    std::vector<std::string> Listed() {
        std::vector<std::string> lines;
        auto* stats = &dlg.m_tab.Statistics();
        for (int i = 0; i < stats->m_list.GetCount(); ++i) {
            CString line;
            stats->m_list.GetText(i, line);
            lines.push_back(line.str());
        }
        return lines;
    }
    bool Logged(const std::string& address) {
        // The text before the address and the line end after it pin down the whole address:
        // "ads.example/pop" is not found in a line for "ads.example/popup". The time stamp in
        // front is left out of the match.
        return testenv::ReadFile(LogFile()).find("] killed : " + address + "\r\n") !=
               std::string::npos;
    }

    // Writes the dialog's members directly, so no settings page or registry value takes part.
    void SetSwitches(int pc, int wav, int flash, const std::string& wavFile = "/sounds/ding.wav") {
        dlg.m_soundPC = pc;
        dlg.m_soundWav = wav;
        dlg.m_flashIcon = flash;
        dlg.m_wavFile = wavFile.c_str();
    }
};

// SND_NODEFAULT keeps the system's default sound from standing in for a file that cannot be
// played, and SND_ASYNC lets the report go on without waiting for the sound to end.
constexpr DWORD kWavFlags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;

// Each switch alone and together; the report is logged and listed whatever they say.
struct SwitchRow {
    const char* name;
    int pc, wav, flash;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type; without it a failing row is printed as raw bytes.
void PrintTo(const SwitchRow& row, std::ostream* out) {
    *out << row.name;
}

const SwitchRow kSwitches[] = {
    {"None", 0, 0, 0},        {"ToneOnly", 1, 0, 0},   {"WavOnly", 0, 1, 0},
    {"FlashOnly", 0, 0, 1},   {"ToneAndWav", 1, 1, 0}, {"ToneAndFlash", 1, 0, 1},
    {"WavAndFlash", 0, 1, 1}, {"All", 1, 1, 1},        {"AnyNonzeroIsOn", -1, 7, 2},
};

class AlertSwitchTest : public AlertsTest, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(AlertSwitchTest, AlertsAsSwitchedAndStillLogsAndLists) {
    const SwitchRow& row = GetParam();
    SetSwitches(row.pc, row.wav, row.flash);

    Report("ads.example/pop");

    // Built in the order tone, then wav, so the one comparison checks which sounds were asked for,
    // how often and in what order.
    std::vector<SoundCall> expected;
    if (row.pc)
        expected.push_back(SoundCall::Tone(650, 50));
    if (row.wav)
        expected.push_back(SoundCall::Play("/sounds/ding.wav", kWavFlags));
    EXPECT_EQ(sound.calls, expected);
    // Compared with "not zero" rather than 1, because the last row switches the flash on with 2.
    EXPECT_EQ(FlashTimerRuns(), row.flash != 0);
    if (row.flash) {
        EXPECT_EQ(FlashTimerPeriod(), 500);
    }
    EXPECT_TRUE(ports.calls.empty()) << "this system is of the NT family";
    EXPECT_EQ(Listed().size(), 1u);
    EXPECT_TRUE(Logged("ads.example/pop"));
    EXPECT_TRUE(tray.Of(NIM_MODIFY).empty()) << "the flash shows its first frame on a tick";
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Switches, AlertSwitchTest, ::testing::ValuesIn(kSwitches),
                         [](const auto& info) { return std::string(info.param.name); });

// Sees, at each sound call, whether the flash had started yet.
class OrderProbe : public RecordingSound {
public:
    // Keeps only a reference, so the dialog must outlive the probe.
    explicit OrderProbe(const CMainDlg& dlg) : m_dlg(dlg) {}
    BOOL Play(LPCSTR sound, DWORD flags) override {
        // The state is noted before the call is passed on. Had the flash already started, the
        // entry would read "flash" in place of the sound's name and the expected order would not
        // match.
        order.push_back(FlashRuns() ? "flash" : "wav");
        return RecordingSound::Play(sound, flags);
    }
    BOOL Tone(DWORD frequency, DWORD duration) override {
        order.push_back(FlashRuns() ? "flash" : "tone");
        return RecordingSound::Tone(frequency, duration);
    }
    bool FlashRuns() const { return m_dlg.Private()->timers.count(kFlashTimer) != 0; }
    std::vector<std::string> order;

private:
    const CMainDlg& m_dlg;
};

TEST_F(AlertsTest, ToneThenWavThenFlash) {
    SetSwitches(1, 1, 1);
    OrderProbe probe(dlg);
    Report("x");
    // Two plain names mean that the timer was not yet running at either sound; the check after it
    // shows that the flash did start by the end of the report.
    EXPECT_EQ(probe.order, (std::vector<std::string>{"tone", "wav"}));
    EXPECT_TRUE(FlashTimerRuns());
}

TEST_F(AlertsTest, ToneOutsideNtDrivesThePortsBeforeTheWav) {
    SetSwitches(1, 1, 0);
    // The version is changed after the dialog is created, so the platform must be looked up when
    // the tone is made. On this platform the tone leaves no entry in the sound record, only port
    // calls.
    FakeVersion windows98(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
    Report("x");
    EXPECT_EQ(sound.calls, std::vector<SoundCall>{SoundCall::Play("/sounds/ding.wav", kWavFlags)});
    ASSERT_FALSE(ports.calls.empty());
    EXPECT_EQ(ports.calls.front(), PortCall::In(0x61, 0));
    EXPECT_EQ(ports.calls.back().kind, PortCall::Kind::Out);
    EXPECT_EQ(ports.calls.back().port, 0x61);
}

// Wav paths that cannot be played are still handed over as they stand; the layer plays
// nothing for them, and the report goes on to the log and the list.
struct WavRow {
    const char* name;
    // A function instead of a string, because the table is initialised before the tests run. The
    // path is worked out, and any file it needs is written, only when the test calls it.
    std::string (*path)();
};
void PrintTo(const WavRow& row, std::ostream* out) {
    *out << row.name;
}

const WavRow kBadWavs[] = {
    {"Empty", [] { return std::string(); }},
    {"Missing", [] { return testenv::InstallDir() + "/no such sound.wav"; }},
    {"NotAWav",
     [] {
         // The text begins with the four letters of a wav header, so a look at those alone would
         // take it for a sound.
         const std::string path = testenv::InstallDir() + "/notes.wav";
         testenv::WriteFile(path, "RIFF? no, just some text\r\n");
         return path;
     }},
    {"Directory", [] { return testenv::InstallDir(); }},
};

class BadWavTest : public AlertsTest, public ::testing::WithParamInterface<WavRow> {};

TEST_P(BadWavTest, IsAskedForAsItStandsAndTheReportGoesOn) {
    const std::string path = GetParam().path();
    SetSwitches(0, 1, 0, path);

    Report("a.example");

    EXPECT_EQ(sound.calls, std::vector<SoundCall>{SoundCall::Play(path, kWavFlags)});
    EXPECT_EQ(Listed().size(), 1u);
    EXPECT_TRUE(Logged("a.example"));
    EXPECT_TRUE(boxes.boxes.empty()) << "nothing is reported to the user";
}

TEST_P(BadWavTest, OnTheRealSoundLayerPlaysNothingAndTheReportGoesOn) {
    const std::string path = GetParam().path();
    // Passing null puts the real layer in place and hands back the recorder, which has to be put
    // back later.
    SoundBackend* const recording = SetSoundBackend(nullptr);
    // The destructor restores the recorder on each way out of the test, including an exception.
    struct Restore {
        SoundBackend* backend;
        ~Restore() { SetSoundBackend(backend); }
    } restore{recording};

    // Asks the layer directly first, so a failure here points at the sound layer and not at the
    // dialog's handling of the report.
    EXPECT_FALSE(PlaySoundA(path.c_str(), nullptr, kWavFlags)) << "claims to play " << path;
    SetSwitches(0, 1, 0, path);
    Report("b.example");
    // A second report shows that the failed play did not stop the dialog from taking the next one.
    Report("c.example");

    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_TRUE(Logged("b.example"));
    EXPECT_TRUE(Logged("c.example"));
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, BadWavTest, ::testing::ValuesIn(kBadWavs),
                         [](const auto& info) { return std::string(info.param.name); });

// The flash: frames alternate the flash icon with the icon of the current state, and the
// seventh tick ends on the state's icon and stops timer 3.
struct FlashRow {
    const char* name;
    bool blockingOff;
    UINT stateIcon;
};
void PrintTo(const FlashRow& row, std::ostream* out) {
    *out << row.name;
}

const FlashRow kFlashStates[] = {
    {"BlockingOn", false, IDR_MAINFRAME},
    {"BlockingOff", true, IDI_OFF},
};

class FlashTest : public AlertsTest, public ::testing::WithParamInterface<FlashRow> {
protected:
    // Switching blocking off changes the tray icon too, so the requests are cleared again
    // afterwards; otherwise the BlockingOff row would begin with an extra IDI_OFF.
    void SetUp() override {
        AlertsTest::SetUp();
        if (GetParam().blockingOff) {
            Command(ID_TOGGLE_BLOCKING);
            ASSERT_EQ(dlg.m_block.disabled, 1);
        }
        tray.requests.clear();
    }
    // Eight icons from seven ticks: odd ticks show the flash icon, even ticks the state's icon,
    // and the seventh shows the flash icon and then the state's icon at once.
    std::vector<UINT> FullFlash() const {
        const UINT s = GetParam().stateIcon;
        return {IDI_FLASH, s, IDI_FLASH, s, IDI_FLASH, s, IDI_FLASH, s};
    }
};

TEST_P(FlashTest, SevenTicksAlternateAndEndOnTheStateIcon) {
    dlg.StartIconFlash();
    EXPECT_EQ(dlg.m_flashCount, 0);
    EXPECT_EQ(FlashTimerPeriod(), 500);
    for (int tick = 1; tick <= 7; ++tick) {
        // Checked before each tick, since a tick sent by hand would arrive even after the timer
        // had been stopped too early.
        ASSERT_TRUE(FlashTimerRuns()) << "stopped before tick " << tick;
        FlashTick();
    }
    EXPECT_EQ(IconChanges(), FullFlash());
    EXPECT_EQ(dlg.m_flashCount, 7);
    EXPECT_FALSE(FlashTimerRuns());
}

TEST_P(FlashTest, ReportOneSecondAfterAnotherStartsTheFlashOver) {
    SetSwitches(0, 0, 1);
    Report("first.example");
    FlashTick();
    FlashTick();
    Poll(); // the next second's poll, with nothing new
    Report("second.example");
    EXPECT_EQ(dlg.m_flashCount, 0);
    EXPECT_EQ(FlashTimerPeriod(), 500);

    // Two ticks were spent on the first flash. Had the count gone on from 2, the fifth tick here
    // would be the seventh and stop the timer; after a restart it still runs after six and stops
    // on the next.
    for (int tick = 1; tick <= 6; ++tick)
        FlashTick();
    EXPECT_TRUE(FlashTimerRuns()) << "the flash ran on from the first report";
    FlashTick();
    EXPECT_FALSE(FlashTimerRuns());

    const UINT s = GetParam().stateIcon;
    // The cut-off flash leaves its two frames and the new one adds its full eight, ten changes in
    // all, with no extra icon at the restart.
    std::vector<UINT> expected = {IDI_FLASH, s};
    const std::vector<UINT> full = FullFlash();
    expected.insert(expected.end(), full.begin(), full.end());
    EXPECT_EQ(IconChanges(), expected);
    EXPECT_EQ(Listed().size(), 2u);
}

TEST_P(FlashTest, RunsOnTheRealTimer) {
    dlg.StartIconFlash();
    // Seven ticks of 500 ms take about 3.5 seconds; the longer limit only leaves room for a slow
    // machine.
    ASSERT_TRUE(PumpUntil([this] { return !FlashTimerRuns(); }, 20s));
    EXPECT_EQ(IconChanges(), FullFlash());
}

INSTANTIATE_TEST_SUITE_P(States, FlashTest, ::testing::ValuesIn(kFlashStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlertsTest, SwitchingOffDuringAFlashFinishesItOnTheOffIcon) {
    dlg.StartIconFlash();
    FlashTick();
    FlashTick();
    FlashTick();
    Command(ID_TOGGLE_BLOCKING);
    for (int tick = 4; tick <= 7; ++tick)
        FlashTick();
    // Ticks 1 to 3 give flash, main, flash. The toggle itself sets IDI_OFF, and tick 4 sets it
    // again, hence the pair. Ticks 5 and 6 give flash and off, and tick 7 gives both, so the state
    // icon is looked up at each frame and not kept from the start.
    EXPECT_EQ(IconChanges(), (std::vector<UINT>{IDI_FLASH, IDR_MAINFRAME, IDI_FLASH, IDI_OFF,
                                                IDI_OFF, IDI_FLASH, IDI_OFF, IDI_FLASH, IDI_OFF}));
}

TEST_F(AlertsTest, WithoutATrayIconTheFlashStillRunsItsTicks) {
    dlg.m_tray.RemoveTrayIcon();
    // Cleared after the removal, so the request that takes the icon away is not counted against
    // the flash.
    tray.requests.clear();
    dlg.StartIconFlash();
    for (int tick = 1; tick <= 7; ++tick)
        FlashTick();
    EXPECT_FALSE(FlashTimerRuns());
    EXPECT_EQ(dlg.m_flashCount, 7);
    EXPECT_TRUE(tray.requests.empty());
}

// The tray icon working on the real main dialog.

HICON CheckImageShown(CMenu& menu) {
    const MenuItem* item = menu.FindItemById(ID_TOGGLE_BLOCKING);
    return item ? item->image : nullptr;
}

TEST_F(AlertsTest, OnOffChosenFromTheTrayMenuSwitchesBlockingAndTheNextMenuShowsIt) {
    std::vector<HICON> checks;
    UINT choice = ID_TOGGLE_BLOCKING;
    // The hook answers in place of the user and holds choice by reference, so setting the variable
    // between clicks changes what the next menu returns. The image is noted before the choice
    // takes effect.
    ScopedPopupHook hook([&](CMenu& menu, int, int) {
        checks.push_back(CheckImageShown(menu));
        return choice;
    });
    const auto rightClick = [this] {
        EXPECT_EQ(dlg.m_tray.SendMessage(WM_TRAY_NOTIFY, IDR_TRAYMENU, WM_RBUTTONUP), 1);
        // Serves events the click may have left in the queue, so the checks that follow see the
        // command carried out.
        QCoreApplication::processEvents();
    };

    rightClick();
    EXPECT_EQ(dlg.m_block.disabled, 1);
    EXPECT_EQ(peer.Read().disabled, 1);
    EXPECT_EQ(IconChanges(), std::vector<UINT>{IDI_OFF});

    // Zero stands for a menu closed without a choice, so the second click only looks at the item
    // and leaves blocking off.
    choice = 0;
    rightClick();
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_NE(checks[0], nullptr) << "blocking was on: the check image";
    EXPECT_EQ(checks[1], nullptr) << "blocking is off: no image";
}

TEST_F(AlertsTest, LeftClicksHideAndShowTheMainDialog) {
    // Starts from a known visible state, because each left click flips between hidden and shown.
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(dlg.m_tray.SendMessage(WM_TRAY_NOTIFY, IDR_TRAYMENU, WM_LBUTTONUP), 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.m_tray.SendMessage(WM_TRAY_NOTIFY, IDR_TRAYMENU, WM_LBUTTONUP), 1);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsIconic());
}

} // namespace
