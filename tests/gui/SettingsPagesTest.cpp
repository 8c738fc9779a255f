// The tab control and its pages, and the General page's own behaviour: template 137, the
// chooser button that follows the wav box, the Test button's alerts and the file chooser.
#include "support/SettingsDialogFixture.h"

#include "pages/CStatsPage.h"
#include "platform/WinStyles.h"
#include "platform/qt/CFileDialog.h"
#include "platform/qt/ResourceTable.h"
#include "platform/qt/Sound.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using settingstest::SettingsDialogTest;

// Counts the show and hide requests each page receives, visible parent or not.
class VisibilityRecorder : public QObject {
public:
    // Recording starts here, so page switches made before the recorder exists are not in `events`.
    // Qt drops the filters by itself when the recorder is destroyed.
    explicit VisibilityRecorder(CPageTabCtrl& tab) {
        for (int i = 0; i < 3; ++i) {
            // Events arrive with the widget they are for; the map turns it back into the page
            // index used in texts such as "hide 0".
            m_index[tab.m_pages[i]->Widget()] = i;
            tab.m_pages[i]->Widget()->installEventFilter(this);
        }
    }
    std::vector<std::string> events;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Plain Show and Hide events depend on the parent being visible, and these tests mostly
        // run with the dialog hidden. The ToParent pair comes whenever a page's own state changes.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            const auto it = m_index.find(watched);
            if (it != m_index.end())
                events.push_back((event->type() == QEvent::ShowToParent ? "show " : "hide ") +
                                 std::to_string(it->second));
        }
        // Passes the event on, so a recorded page still behaves as it would without the recorder.
        return false;
    }

private:
    std::map<const QObject*, int> m_index;
};

class PageTabTest : public SettingsDialogTest {
protected:
    void SetUp() override {
        // The install path has to be registered before the dialog is created, because creation is
        // when the settings are loaded.
        ASSERT_TRUE(RegisterInstall());
        CreateDialog();
    }

    // Looks the bar up anew at each call and gives null if the control has none, which ClickTab
    // checks before using it.
    QTabBar* Bar() { return dlg.m_tab.Widget()->findChild<QTabBar*>(); }
    // Indices of the pages that are not hidden.
    std::vector<int> Shown() {
        std::vector<int> shown;
        // Asks isHidden, not isVisible: while the dialog itself is hidden no page is visible, but
        // the selected one is still not hidden.
        for (int i = 0; i < 3; ++i)
            if (!dlg.m_tab.m_pages[i]->Widget()->isHidden())
                shown.push_back(i);
        return shown;
    }
    // A press and release of the left button on a tab, as the user clicks it.
    void ClickTab(int index) {
        QTabBar* bar = Bar();
        ASSERT_NE(bar, nullptr);
        // The middle of the tab's rectangle, so the click hits the tab whatever the font makes of
        // its width.
        const QPointF at = bar->tabRect(index).center();
        const QPointF global = bar->mapToGlobal(at);
        // The last button argument is the state after the event: the left button is down after the
        // press and up after the release.
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // Sent directly, so the page switch is complete when ClickTab returns and no event loop is
        // needed.
        QApplication::sendEvent(bar, &press);
        QApplication::sendEvent(bar, &release);
    }
};

TEST_F(PageTabTest, InitPagesCreatesTheThreePagesBesideTheTabsWithTheGeneralPageShown) {
    CPageTabCtrl& tab = dlg.m_tab;
    EXPECT_EQ(tab.m_nPages, 3);
    EXPECT_EQ(tab.m_nCurrent, 0);
    EXPECT_NE(dynamic_cast<CGeneralPage*>(tab.m_pages[0]), nullptr);
    EXPECT_NE(dynamic_cast<CStatsPage*>(tab.m_pages[1]), nullptr);
    EXPECT_NE(dynamic_cast<CAllowedPage*>(tab.m_pages[2]), nullptr);
    // The named accessors give the same objects as the array.
    EXPECT_EQ(static_cast<CDialog*>(&tab.General()), tab.m_pages[0]);
    EXPECT_EQ(static_cast<CDialog*>(&tab.Statistics()), tab.m_pages[1]);
    EXPECT_EQ(static_cast<CDialog*>(&tab.Allowed()), tab.m_pages[2]);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(tab.m_pages[i]->m_hWnd, nullptr) << "page " << i;
        // The pages are children of the dialog and not of the tab control. They are therefore its
        // siblings, and have to be placed and stacked over it by hand.
        EXPECT_EQ(tab.m_pages[i]->GetParent(), &dlg) << "page " << i;
    }
    EXPECT_EQ(Shown(), std::vector<int>{0});
    ASSERT_EQ(Bar()->count(), 3);
    EXPECT_EQ(Bar()->tabText(0), QString::fromUtf8(u8"设置"));
    EXPECT_EQ(Bar()->tabText(1), QString::fromUtf8(u8"统计"));
    EXPECT_EQ(Bar()->tabText(2), QString::fromUtf8(u8"允许广告"));
    EXPECT_EQ(tab.GetCurSel(), 0);
}

TEST_F(PageTabTest, PagesLieOnTheDisplayAreaBelowTheTabRow) {
    // The area the dialog hands over: the control's rectangle less the tab row's height.
    const QRect control = dlg.m_tab.Widget()->geometry();
    RECT item{};
    ASSERT_TRUE(dlg.m_tab.GetItemRect(0, &item));
    const int row = item.bottom - item.top;
    // A row of height 0 would let the check below pass for pages that cover the tabs.
    ASSERT_GT(row, 0);
    // The dialog takes the tab row off the top, then PlacePages adds its margins. With a control
    // of 400 x 320 at (10, 10) and a row of 20, the area runs from (10, 30) to (410, 330) and a
    // page lies at (12, 34) with 397 x 294.
    const QRect expected(control.left() + 2, control.top() + row + 4, control.width() - 3,
                         control.height() - row - 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dlg.m_tab.m_pages[i]->Widget()->geometry(), expected) << "page " << i;
}

TEST_F(PageTabTest, PlacePagesUsesTheAreaArithmeticAndRaisesThePages) {
    CPageTabCtrl& tab = dlg.m_tab;
    // Leaves page 0 first, so that finding it shown afterwards is the work of PlacePages and not
    // the state from creation.
    tab.SelectPage(CPageTabCtrl::AllowedPage);
    // Left, top, right, bottom: an area of 400 x 300. Each page starts 2 to the right and 4 down,
    // and is 3 narrower and 6 lower, which gives 12, 34, 397 and 294.
    tab.m_rcArea = CRect(10, 30, 410, 330);
    tab.PlacePages();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tab.m_pages[i]->Widget()->geometry(), QRect(12, 34, 397, 294)) << "page " << i;
    // Always page 0 shown, whatever page was current.
    EXPECT_EQ(Shown(), std::vector<int>{0});
    // Qt keeps sibling widgets in stacking order, the topmost last, so a higher index than the tab
    // control's means the page is drawn over it.
    const QObjectList siblings = dlg.Widget()->children();
    const qsizetype tabAt = siblings.indexOf(tab.Widget());
    // indexOf gives -1 for a widget that is not found, and then every page would seem to lie above
    // the tabs.
    ASSERT_GE(tabAt, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(siblings.indexOf(tab.m_pages[i]->Widget()), tabAt) << "page " << i << " below";
}

struct SelectRow {
    std::string name;
    int before; // page selected first
    int index;  // then asked for
    int expected;
    std::vector<std::string> events; // show and hide requests of the second call
};

class PageSelect : public PageTabTest, public ::testing::WithParamInterface<SelectRow> {};

TEST_P(PageSelect, SwitchesOnlyToAnotherExistingPage) {
    const SelectRow& row = GetParam();
    // The first selection only sets the scene. The recorder is made after it, so `events` holds
    // the requests of the second call alone.
    dlg.m_tab.SelectPage(row.before);
    ASSERT_EQ(dlg.m_tab.m_nCurrent, row.before);
    VisibilityRecorder recorder(dlg.m_tab);

    dlg.m_tab.SelectPage(row.index);

    EXPECT_EQ(dlg.m_tab.m_nCurrent, row.expected);
    // The tab control's own selection has to agree with m_nCurrent, also when the call was
    // refused.
    EXPECT_EQ(dlg.m_tab.GetCurSel(), row.expected);
    EXPECT_EQ(Shown(), std::vector<int>{row.expected});
    EXPECT_EQ(recorder.events, row.events);
}

// Indices 0 to 2 exist. A switch hides the old page before it shows the new one; the current index
// and anything outside the range cause no request at all, so 3, the first index past the end,
// leaves page 1 as it was.
INSTANTIATE_TEST_SUITE_P(Indices, PageSelect,
                         ::testing::ValuesIn(std::vector<SelectRow>{
                             {"GeneralToStatistics", 0, 1, 1, {"hide 0", "show 1"}},
                             {"GeneralToAllowed", 0, 2, 2, {"hide 0", "show 2"}},
                             {"AllowedToGeneral", 2, 0, 0, {"hide 2", "show 0"}},
                             {"SamePageChangesNothing", 1, 1, 1, {}},
                             {"PastTheLastPage", 1, 3, 1, {}},
                             {"MinusOne", 2, -1, 2, {}},
                             {"FarOut", 0, 100, 0, {}},
                             {"Lowest", 1, INT_MIN, 1, {}},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST_F(PageTabTest, UserClicksOnTheTabsSwitchPages) {
    // Starts on page 1, so the first click below is a real change.
    dlg.m_tab.SelectPage(CPageTabCtrl::StatisticsPage);
    VisibilityRecorder recorder(dlg.m_tab);

    ClickTab(2);
    EXPECT_EQ(dlg.m_tab.m_nCurrent, 2);
    EXPECT_EQ(Shown(), std::vector<int>{2});
    ClickTab(2); // the tab already shown
    ClickTab(0);
    EXPECT_EQ(dlg.m_tab.m_nCurrent, 0);
    EXPECT_EQ(Shown(), std::vector<int>{0});
    // Three clicks but two switches: the second click on tab 2 must add nothing, or the page would
    // flicker when its own tab is clicked.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"hide 1", "show 2", "hide 2", "show 0"}));
}

TEST_F(PageTabTest, SelectionChangedOutsideTheQuietPathIsNotifiedAndFollowed) {
    // A change that does not come through SelectPage reaches the control only as its
    // selection-change notification.
    Bar()->setCurrentIndex(1);
    // The bar was changed directly here, so the page can only have followed through the
    // notification.
    EXPECT_EQ(dlg.m_tab.m_nCurrent, 1);
    EXPECT_EQ(Shown(), std::vector<int>{1});
}

TEST_F(PageTabTest, NoFocusItemLeavesThePagesAlone) {
    // With no tab left, the control has no focus item (-1).
    QTabBar* bar = Bar();
    // Removes index 0 each time because the remaining tabs move down by one.
    while (bar->count() > 0)
        bar->removeTab(0);
    ASSERT_EQ(dlg.m_tab.GetCurFocus(), -1);
    // Made after the tabs are gone, so page switches that their removal may cause are not counted.
    VisibilityRecorder recorder(dlg.m_tab);

    dlg.m_tab.SelectPage(CPageTabCtrl::StatisticsPage);
    // Builds by hand the notification the control would send to its parent, since no tab is left
    // to click.
    NMHDR header{dlg.m_tab.m_hWnd, static_cast<UINT_PTR>(IDC_TAB), TCN_SELCHANGE};
    dlg.SendMessage(WM_NOTIFY, IDC_TAB, reinterpret_cast<LPARAM>(&header));

    // Page 0 stays current after both attempts: the direct call for page 1 and the notification
    // are each ignored.
    EXPECT_EQ(dlg.m_tab.m_nCurrent, 0);
    EXPECT_EQ(Shown(), std::vector<int>{0});
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(PageTabTest, TrayPageCommandsShowTheDialogOnTheirTab) {
    // The dialog starts on page 0, so the order 2, 1, 0 makes each command a real switch.
    const std::pair<UINT, int> commands[] = {
        {ID_SHOW_ALLOWED, 2}, {ID_SHOW_STATISTICS, 1}, {ID_SHOW_SETTINGS, 0}};
    for (const auto& [command, page] : commands) {
        // Hidden before each command, so the visibility check shows that this command brought the
        // dialog up.
        dlg.ShowWindow(SW_HIDE);
        dlg.SendMessage(WM_COMMAND, command, 0);
        EXPECT_TRUE(dlg.IsWindowVisible()) << command;
        EXPECT_EQ(dlg.m_tab.m_nCurrent, page) << command;
        // The command has to move the highlighted tab as well as the page, or the two would
        // disagree in front of the user.
        EXPECT_EQ(Bar()->currentIndex(), page) << command;
        EXPECT_EQ(Shown(), std::vector<int>{page}) << command;
    }
}

// Template 137, control by control.
struct ControlRow {
    // Several controls share IDC_STATIC, so a row is matched by its position in the template and
    // not by its id.
    int id;
    ControlKind kind;
    const char* text;
    // Dialog units, which depend on the template's font, not pixels.
    int x, y, cx, cy;
    DWORD extraStyle; // beyond WS_VISIBLE
};

TEST(GeneralTemplateTest, MatchesTheDialogTable) {
    const DialogTemplate* dialog = FindDialogResource(IDD_GENERAL);
    ASSERT_NE(dialog, nullptr);
    // An exact match, so WS_VISIBLE must be absent: a page does not show itself on creation, and
    // the tab control decides which one is seen.
    EXPECT_EQ(dialog->style, WS_CHILD | DS_SETFONT);
    EXPECT_EQ(dialog->cx, 306);
    EXPECT_EQ(dialog->cy, 194);
    EXPECT_EQ(dialog->pointSize, 9);
    EXPECT_STREQ(dialog->fontFace, "宋体");
    const ControlRow rows[] = {
        {IDC_STATIC, ControlKind::GroupBox, "基本设置", 10, 7, 281, 64, 0},
        {IDC_STARTUP, ControlKind::AutoCheckBox, "开机时启动“Velmora”", 29, 20, 168, 11,
         WS_TABSTOP},
        {IDC_STARTWITHIE, ControlKind::AutoCheckBox, "打开IE时启动“Velmora”", 29, 38, 168, 11,
         WS_TABSTOP},
        {IDC_SAVELOG, ControlKind::AutoCheckBox, "保存历史统计", 29, 54, 168, 11, WS_TABSTOP},
        {IDC_STATIC, ControlKind::GroupBox, "热键设置", 10, 76, 281, 32, 0},
        {IDC_STATIC, ControlKind::Text, "临时按下此键以禁止广告查杀功能", 29, 90, 146, 9,
         SS_LEFT | WS_GROUP},
        {IDC_HOTKEY, ControlKind::ComboBox, "", 197, 88, 50, 117,
         CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC, ControlKind::GroupBox, "提示设置", 10, 112, 281, 61, 0},
        {IDC_SOUNDPC, ControlKind::AutoCheckBox, "当关闭广告窗口时让PC小喇叭发声", 29, 123, 156, 12,
         WS_TABSTOP},
        {IDC_FLASHICON, ControlKind::AutoCheckBox, "关闭广告窗口时让程序图标闪烁几下", 29, 139, 156,
         10, WS_TABSTOP},
        {IDC_SOUNDWAV, ControlKind::AutoCheckBox, "关闭广告窗口时播放wav文件", 29, 156, 156, 8,
         WS_TABSTOP},
        {IDC_TEST, ControlKind::PushButton, "测试", 197, 131, 50, 14, WS_TABSTOP},
        {IDC_CHOOSEWAV, ControlKind::PushButton, "wav文件...", 197, 152, 50, 14, WS_TABSTOP},
    };
    // Stops the test on a mismatch, because the loop runs to controlCount and would read past
    // `rows` if the template had more controls.
    ASSERT_EQ(dialog->controlCount, static_cast<int>(std::size(rows)));
    for (int i = 0; i < dialog->controlCount; ++i) {
        const ControlTemplate& c = dialog->controls[i];
        const ControlRow& r = rows[i];
        // Names the control in every failure of this round; the id alone would not tell the four
        // IDC_STATIC controls apart.
        SCOPED_TRACE("control " + std::to_string(i) + " " + r.text);
        EXPECT_EQ(c.id, r.id);
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_STREQ(c.text, r.text);
        EXPECT_EQ((std::vector<int>{c.x, c.y, c.cx, c.cy}),
                  (std::vector<int>{r.x, r.y, r.cx, r.cy}));
        // Compared whole, so a stray style bit fails as surely as a missing one.
        EXPECT_EQ(c.style, WS_VISIBLE | r.extraStyle);
    }
    // Position 6 is IDC_HOTKEY. The order of its strings is part of the settings format, because
    // DISABLE in option.ini stores the index: 0 is CTRL, 1 SHIFT, 2 ALT and 3 the empty entry.
    const ControlTemplate& combo = dialog->controls[6];
    ASSERT_EQ(combo.initStringCount, 4);
    EXPECT_STREQ(combo.initStrings[0], "CTRL");
    EXPECT_STREQ(combo.initStrings[1], "SHIFT");
    EXPECT_STREQ(combo.initStrings[2], "ALT");
    EXPECT_STREQ(combo.initStrings[3], "");
}

TEST(GeneralPageTest, NewPageSelectsCtrlAmongFourKeys) {
    // A bare dialog as parent: a child template needs one.
    CDialog host(IDD_MAIN);
    ASSERT_TRUE(host.Create(IDD_MAIN));
    CGeneralPage page;
    ASSERT_TRUE(page.Create(IDD_GENERAL, &host));
    ASSERT_EQ(page.m_hotkeyCombo.GetCount(), 4);
    const char* const keys[] = {"CTRL", "SHIFT", "ALT", ""};
    for (int i = 0; i < 4; ++i) {
        CString text;
        page.m_hotkeyCombo.GetLBText(i, text);
        EXPECT_EQ(text, keys[i]) << i;
    }
    // No settings are loaded in this test, so the selection comes from the page's own
    // initialisation.
    EXPECT_EQ(page.m_hotkeyCombo.GetCurSel(), 0);
    EXPECT_TRUE(page.m_wavPath.IsEmpty());
    // Every member is bound to its own control.
    const std::pair<CWnd*, int> bound[] = {
        {&page.m_startupCheck, IDC_STARTUP},        {&page.m_hotkeyCombo, IDC_HOTKEY},
        {&page.m_soundWavCheck, IDC_SOUNDWAV},      {&page.m_flashIconCheck, IDC_FLASHICON},
        {&page.m_soundPCCheck, IDC_SOUNDPC},        {&page.m_saveLogCheck, IDC_SAVELOG},
        {&page.m_startWithIECheck, IDC_STARTWITHIE}};
    for (const auto& [member, id] : bound) {
        ASSERT_NE(member->Widget(), nullptr) << id;
        // Both ways must lead to the same widget. Two members bound to each other's boxes would
        // still work as check boxes, but would exchange two settings.
        EXPECT_EQ(member->Widget(), page.GetDlgItem(id)->Widget()) << id;
    }
    // The child goes first, while its parent still exists.
    page.DestroyWindow();
    host.DestroyWindow();
}

// A parent that is not the main dialog: it only notes the commands it is sent.
class CommandRecordingHost : public CDialog {
public:
    // Built on the main dialog's template but without its class, so a page that reached for
    // CMainDlg instead of sending commands would not work with it.
    CommandRecordingHost() : CDialog(IDD_MAIN) {}
    std::vector<std::string> commands;

protected:
    void OnTestFlash() { commands.push_back("flash"); }
    void OnTestBeep() { commands.push_back("beep"); }
    DECLARE_MESSAGE_MAP()
};

// Maps just the two test commands; everything else goes on to CDialog and leaves no trace in
// `commands`.
BEGIN_MESSAGE_MAP(CommandRecordingHost, CDialog)
ON_COMMAND(ID_TEST_FLASH, OnTestFlash)
ON_COMMAND(ID_TEST_BEEP, OnTestBeep)
END_MESSAGE_MAP()

TEST(GeneralPageTest, TestButtonAsksItsParentByCommandForTheFlashThenTheTone) {
    // The wav box has no column, because the sound file is not requested through a parent command.
    // The last row fixes the order: flash first, then tone.
    const struct {
        bool flash, tone;
        std::vector<std::string> expected;
    } rows[] = {{false, false, {}},
                {true, false, {"flash"}},
                {false, true, {"beep"}},
                {true, true, {"flash", "beep"}}};
    for (const auto& row : rows) {
        // A new host for each row, so `commands` starts empty.
        CommandRecordingHost host;
        ASSERT_TRUE(host.Create(IDD_MAIN));
        CGeneralPage page;
        ASSERT_TRUE(page.Create(IDD_GENERAL, &host));
        page.m_flashIconCheck.SetCheck(row.flash ? BST_CHECKED : BST_UNCHECKED);
        page.m_soundPCCheck.SetCheck(row.tone ? BST_CHECKED : BST_UNCHECKED);
        // The same message a real click produces: the control id in the low word and the
        // notification code in the high word.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEST, BN_CLICKED), 0);
        EXPECT_EQ(host.commands, row.expected) << row.flash << row.tone;
        page.DestroyWindow();
        host.DestroyWindow();
    }
}

TEST_F(SettingsDialogTest, ChooserButtonFollowsTheWavBox) {
    ASSERT_TRUE(RegisterInstall());
    CreateDialog();
    // Without option.ini the wav setting defaults to 0, so the box starts clear and the button
    // disabled.
    ASSERT_EQ(General().m_soundWavCheck.GetCheck(), BST_UNCHECKED);
    ASSERT_FALSE(ChooserEnabled());

    ClickGeneral(IDC_SOUNDWAV);
    EXPECT_EQ(General().m_soundWavCheck.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(ChooserEnabled());
    ClickGeneral(IDC_SOUNDWAV);
    EXPECT_FALSE(ChooserEnabled());
    // Not stored until OK: a load puts back what the file says.
    ClickGeneral(IDC_SOUNDWAV);
    // The box is ticked at this point. There is still no option.ini, so the load brings back the
    // default 0, clears the box and disables the button again.
    dlg.LoadSettings();
    EXPECT_FALSE(ChooserEnabled());
}

// Records the alerts of the Test button in the order they start. The flash has no call of
// its own: it shows as the dialog's flash counter going back to zero.
class AlertOrder : public RecordingSound {
public:
    // Any value but 0 would do as a marker: starting a flash sets the counter to 0, and a 5 that
    // is still there means no flash was started.
    explicit AlertOrder(CMainDlg& dlg) : m_dlg(dlg) { m_dlg.m_flashCount = 5; }
    // Looks for the flash before noting the sound, so a flash started earlier lands in front of
    // it. One started later is found only at the next call and lands behind, which the order check
    // catches.
    BOOL Play(LPCSTR sound, DWORD flags) override {
        NoteFlash();
        order.push_back("wav");
        // The base class still records the arguments, which the test compares through `calls`.
        return RecordingSound::Play(sound, flags);
    }
    BOOL Tone(DWORD frequency, DWORD duration) override {
        NoteFlash();
        order.push_back("tone");
        return RecordingSound::Tone(frequency, duration);
    }
    void NoteFlash() {
        // The counter stays at 0 after a flash has started, so the search keeps later calls from
        // noting the same flash again.
        if (m_dlg.m_flashCount == 0 &&
            std::find(order.begin(), order.end(), "flash") == order.end())
            order.push_back("flash");
    }
    std::vector<std::string> order;

private:
    CMainDlg& m_dlg;
};

struct TestRow {
    std::string name;
    // What is ticked on the page when the Test button is pressed.
    bool flash, tone, wav;
    std::vector<std::string> order;
};

class GeneralTestButton : public SettingsDialogTest,
                          public ::testing::WithParamInterface<TestRow> {};

TEST_P(GeneralTestButton, StartsTheTickedAlertsInOrder) {
    const TestRow& row = GetParam();
    ASSERT_TRUE(RegisterInstall());
    // The stored settings differ from the page on purpose: another wav path, and tone and flash
    // off. Alerts taken from the file would not match the rows that tick them.
    ASSERT_TRUE(testenv::WriteFile(OptionFile(), "[NOTIFICATION]\r\nSOUNDPC=0\r\nFLASHICON=0\r\n"
                                                 "WAVFILE=/stored.wav\r\n"));
    CreateDialog();
    CGeneralPage& page = General();
    // The page as it stands counts, not what is stored: nothing here has been confirmed.
    page.m_flashIconCheck.SetCheck(row.flash ? BST_CHECKED : BST_UNCHECKED);
    page.m_soundPCCheck.SetCheck(row.tone ? BST_CHECKED : BST_UNCHECKED);
    page.m_soundWavCheck.SetCheck(row.wav ? BST_CHECKED : BST_UNCHECKED);
    page.m_wavPath = "/chosen/now.wav";
    // Made after the dialog exists, because its constructor writes the dialog's flash counter.
    AlertOrder alerts(dlg);

    ClickGeneral(IDC_TEST);
    // A last look for a flash with no sound after it; in the FlashOnly row nothing else would note
    // it.
    alerts.NoteFlash();

    EXPECT_EQ(alerts.order, row.order);
    std::vector<SoundCall> expected;
    // Built in the order tone, then wav, with the full arguments. The wav path has to be the one
    // on the page, not /stored.wav.
    if (row.tone)
        expected.push_back(SoundCall::Tone(650, 50));
    if (row.wav)
        expected.push_back(
            SoundCall::Play("/chosen/now.wav", SND_FILENAME | SND_NODEFAULT | SND_ASYNC));
    EXPECT_EQ(alerts.calls, expected);
    // Tells the two cases apart even without the order list: 0 after a started flash, the marker 5
    // if the flash was left alone.
    EXPECT_EQ(dlg.m_flashCount, row.flash ? 0 : 5);
    // Trying the alerts saves nothing, so the chosen path must not have reached option.ini.
    EXPECT_FALSE(testenv::ReadFile(OptionFile()).find("now.wav") != std::string::npos);
}

// The order is flash, tone, wav in each row, with the unticked ones left out. Flash with tone but
// no wav is covered by the command test above.
INSTANTIATE_TEST_SUITE_P(Boxes, GeneralTestButton,
                         ::testing::ValuesIn(std::vector<TestRow>{
                             {"None", false, false, false, {}},
                             {"All", true, true, true, {"flash", "tone", "wav"}},
                             {"FlashOnly", true, false, false, {"flash"}},
                             {"ToneOnly", false, true, false, {"tone"}},
                             {"WavOnly", false, false, true, {"wav"}},
                             {"FlashAndWav", true, false, true, {"flash", "wav"}},
                             {"ToneAndWav", false, true, true, {"tone", "wav"}},
                         }),
                         [](const auto& info) { return info.param.name; });

// Serves the event loop until the flash timer has stepped the flash once (at most 5 s).
bool PumpUntilFlashStep(CMainDlg& dlg) {
    QElapsedTimer clock;
    clock.start();
    // Ends at the first step or after 5 s, whichever comes first. Each round runs a real event
    // loop for about 10 ms, because the flash timer cannot fire while the thread merely waits.
    while (dlg.m_flashCount == 0 && clock.elapsed() < 5000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Read from the counter and not from the clock, so a step that comes in the last round still
    // counts.
    return dlg.m_flashCount > 0;
}

TEST_F(SettingsDialogTest, TestRestartsARunningFlashFromItsFirstFrame) {
    ASSERT_TRUE(RegisterInstall());
    // FLASHICON is left out and so defaults to 1, which makes the Test button start a flash. The
    // tone is turned off.
    ASSERT_TRUE(testenv::WriteFile(OptionFile(), "[NOTIFICATION]\r\nSOUNDPC=0\r\n"));
    CreateDialog();
    dlg.StartIconFlash();
    dlg.m_flashCount = 4; // half-way through a flash
    ClickGeneral(IDC_TEST);
    // No event loop has run since the click, so the 0 is set by the restart itself and not by a
    // timer step.
    EXPECT_EQ(dlg.m_flashCount, 0);
    // The 500 ms timer runs again and steps the flash on its own.
    EXPECT_TRUE(PumpUntilFlashStep(dlg));
}

// Answers the next file dialog and keeps what it was shown.
class FileDialogAnswer {
public:
    // Puts the hook in place and keeps the one it replaces. The hook holds `this`, so the object
    // must stay where it is for as long as it lives; that is why copying is deleted.
    explicit FileDialogAnswer(std::optional<std::string> answer)
        : m_previous(CFileDialog::SetHookForTesting(
              [this, answer](const CFileDialog& dialog, CString& chosen) {
                  // The dialog's properties are copied out here, because the test looks at them
                  // only after the dialog has gone.
                  ++shown;
                  filters = dialog.Filters();
                  extension = dialog.DefaultExtension().str();
                  initial = dialog.InitialFileName().str();
                  flags = dialog.Flags();
                  // No answer stands for Cancel: false is returned and `chosen` is not touched.
                  if (!answer)
                      return false;
                  chosen = CString(*answer);
                  return true;
              })) {}
    // Puts the earlier hook back; otherwise the next file dialog would call into a destroyed
    // object.
    ~FileDialogAnswer() { CFileDialog::SetHookForTesting(std::move(m_previous)); }
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;

    int shown = 0;
    std::vector<std::pair<CString, CString>> filters;
    std::string extension;
    std::string initial;
    DWORD flags = 0;

private:
    // Declared last, so the members the hook writes to are already initialised when the hook is
    // installed.
    CFileDialog::Hook m_previous;
};

class ChooserTest : public SettingsDialogTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterInstall());
        // SOUNDWAV=1 enables the chooser button, and the stored path supplies the file name and
        // folder that the dialog starts from.
        ASSERT_TRUE(testenv::WriteFile(OptionFile(), "[NOTIFICATION]\r\nSOUNDWAV=1\r\n"
                                                     "WAVFILE=/media/sounds/old.wav\r\n"));
        CreateDialog();
        // Checked here because the tests below click this button, and the click would mean nothing
        // on a disabled one.
        ASSERT_TRUE(ChooserEnabled());
    }
};

TEST_F(ChooserTest, OffersWavFilesAndTakesABareNameAsAWavFileInTheFolder) {
    FileDialogAnswer answer("ding");
    ClickGeneral(IDC_CHOOSEWAV);
    ASSERT_EQ(answer.shown, 1);
    ASSERT_EQ(answer.filters.size(), 2u);
    EXPECT_EQ(answer.filters[0], (std::pair<CString, CString>("Wav Files(*.wav)", "*.wav")));
    EXPECT_EQ(answer.filters[1], (std::pair<CString, CString>("All Files(*.*)", "*.*")));
    EXPECT_EQ(answer.extension, "wav");
    EXPECT_EQ(answer.initial, "/media/sounds/old.wav");
    EXPECT_EQ(answer.flags & OFN_HIDEREADONLY, OFN_HIDEREADONLY);
    // Without this flag the dialog accepts a name for which no file exists, such as the "ding"
    // used here.
    EXPECT_EQ(answer.flags & OFN_FILEMUSTEXIST, 0u);
    // The bare name gets the folder of the old path and the default extension: "ding" becomes
    // /media/sounds/ding.wav.
    EXPECT_EQ(General().m_wavPath.str(), "/media/sounds/ding.wav");
    // Chosen, not stored: option.ini learns it at the next OK.
    EXPECT_EQ(dlg.m_wavFile.str(), "/media/sounds/old.wav");
    // OK saves and loads again, which carries the path from the page into the dialog's member.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(dlg.m_wavFile.str(), "/media/sounds/ding.wav");
}

TEST_F(ChooserTest, CancelKeepsThePath) {
    FileDialogAnswer answer(std::nullopt);
    ClickGeneral(IDC_CHOOSEWAV);
    EXPECT_EQ(answer.shown, 1);
    // The page keeps the path it had, rather than an empty one.
    EXPECT_EQ(General().m_wavPath.str(), "/media/sounds/old.wav");
}

} // namespace
