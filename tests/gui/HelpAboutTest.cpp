// Help and the About box, reached from every entry point the program offers.
#include "app/CBlockerApp.h"
#include "help/CAboutDlg.h"
#include "help/HelpPage.h"
#include "mainwnd/CMainDlg.h"
#include "res/ResourceIds.h"
#include "support/CurrentDirectory.h"
#include "support/RecordingPorts.h"
#include "support/RecordingShell.h"
#include "support/RecordingSound.h"
#include "support/SafetyTimer.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Cuts the path of the running binary after its last slash and adds the page's name: "/opt/t/gui"
// gives "/opt/t/help.htm". If the link cannot be read, self is empty, rfind gives npos, npos + 1
// wraps to 0, and the result is the bare "help.htm".
std::string HelpBesideTheExecutable() {
    char path[4096] = {};
    // readlink writes no terminating zero, so its return value gives the length; it is -1 on
    // failure, which the next line turns into an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self(path, n > 0 ? static_cast<std::size_t>(n) : 0);
    return self.substr(0, self.rfind('/') + 1) + "help.htm";
}

// Counts the About boxes that open and closes each at once.
struct AboutWatch {
    int opened = 0;
    int others = 0;
    // The lambda holds this, so a watch has to stay where it was built for as long as the hook is
    // in place.
    ScopedModalHook hook{[this](CDialog& dialog) {
        if (dialog.TemplateId() == IDD_ABOUTBOX && dynamic_cast<CAboutDlg*>(&dialog))
            ++opened;
        else
            ++others;
        // Without this the modal loop would go on waiting for a user and the command under test
        // would not return.
        dialog.EndDialog(IDOK);
    }};
};

class HelpAndAbout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dialog.Create(IDD_MAIN));
        dialog.m_soundPC = 0;
        dialog.m_flashIcon = 0;
        // The help file is not beside the test binary, so the ".htm" program opens it.
        shell.openResult = SE_ERR_NOASSOC;
        // The page's path takes the place of "%1", which is why ExpectHelpOpened looks at the last
        // argument of the call.
        ASSERT_TRUE(testreg::RegisterHtmCommand("/opt/web/browser \"%1\""));
        fs::create_directories(testenv::Root() + "/elsewhere");
    }

    // Every way in ends in one request for help.htm beside the executable.
    void ExpectHelpOpened() {
        // back() on an empty list is undefined, so this check has to come first. A failure here
        // leaves this helper, and the test that called it runs on.
        ASSERT_FALSE(shell.calls.empty());
        EXPECT_EQ(shell.calls.back().args.back(), HelpBesideTheExecutable());
        EXPECT_EQ(shell.calls.back().showCommand, SW_SHOW);
    }

    // The recorders are declared before the dialog and so are destroyed after it: whatever the
    // dialog calls while it is being torn down still finds them.
    RecordingSound sound;
    RecordingPorts ports;
    RecordingShell shell;
    CMainDlg dialog;
};

TEST_F(HelpAndAbout, HelpButtonOpensHelpWhateverTheCurrentDirectory) {
    // The process now stands in a folder without the page, so a path taken relative to it would
    // differ from the one expected.
    CurrentDirectory cd(testenv::Root() + "/elsewhere");
    auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_HELPBUTTON)->Widget());
    ASSERT_NE(button, nullptr);
    button->click();
    ExpectHelpOpened();
}

TEST_F(HelpAndAbout, TrayHelpCommandOpensHelp) {
    CurrentDirectory cd(testenv::Root() + "/elsewhere");
    dialog.SendMessage(WM_COMMAND, ID_HELP_PAGE, 0);
    ExpectHelpOpened();
}

TEST_F(HelpAndAbout, F1ReachesTheApplicationsWinHelp) {
    // WinHelp belongs to the application object, so one has to exist before the key press is sent.
    CBlockerApp app;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the shell call can be checked at once.
    QCoreApplication::sendEvent(dialog.Widget(), &press);
    ExpectHelpOpened();
}

TEST_F(HelpAndAbout, WinHelpIgnoresItsArguments) {
    CBlockerApp app;
    // The two numbers are arbitrary; the same page has to open as for the button.
    app.WinHelp(12345, 7);
    ExpectHelpOpened();
}

TEST_F(HelpAndAbout, TrayAboutCommandShowsTheAboutBox) {
    AboutWatch watch;
    dialog.SendMessage(WM_COMMAND, ID_ABOUT, 0);
    EXPECT_EQ(watch.opened, 1);
    EXPECT_EQ(watch.others, 0);
}

struct SysCommandRow {
    const char* name;
    UINT command;
    bool about;
};

// The rows sit on both edges of the range 16 to 31. They fit a comparison that clears the low four
// bits first: 17 and 31 both become 16, while 15 becomes 0 and 32 stays 32.
const SysCommandRow kSysCommandRows[] = {
    {"AboutEntry", 16, true},         {"AboutEntryLowBitsSet", 17, true},
    {"LastOfTheRange", 31, true},     {"JustAboveTheRange", 32, false},
    {"JustBelowTheRange", 15, false}, {"Restore", SC_RESTORE, false},
};

// The fixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SysCommand : public HelpAndAbout, public ::testing::WithParamInterface<SysCommandRow> {};

TEST_P(SysCommand, OpensAboutOnlyForItsEntry) {
    AboutWatch watch;
    dialog.SendMessage(WM_SYSCOMMAND, GetParam().command, 0);
    EXPECT_EQ(watch.opened, GetParam().about ? 1 : 0);
    EXPECT_EQ(watch.others, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, SysCommand, ::testing::ValuesIn(kSysCommandRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelpAndAbout, RestoreStillShowsTheDialog) {
    // Hidden first, so that the visible state checked below can come from the restore command
    // alone.
    dialog.ShowWindow(SW_HIDE);
    dialog.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_FALSE(dialog.IsIconic());
}

TEST(AboutBox, ShowsItsIconAndTexts) {
    CAboutDlg about;
    CString caption;
    QStringList texts;
    int pictures = 0;
    // RunModal returns the code given to EndDialog. The labels are read inside the callback, while
    // the box is on screen.
    EXPECT_EQ(RunModal(about,
                       [&](CDialog& shown) {
                           shown.GetWindowText(caption);
                           for (QLabel* label : shown.Widget()->findChildren<QLabel*>()) {
                               // A label with a pixmap counts as the picture; the others give
                               // their text.
                               if (!label->pixmap().isNull())
                                   ++pictures;
                               else
                                   texts << label->text();
                           }
                           shown.EndDialog(IDOK);
                       }),
              IDOK);
    EXPECT_EQ(caption, "About Velmora");
    EXPECT_EQ(pictures, 1);
    // Looked up by content, so the order in which findChildren returns the labels does not matter.
    EXPECT_TRUE(texts.contains("Velmora Version 1.0")) << texts.join('|').toStdString();
    EXPECT_EQ(texts.size(), 2);
}

// Where the help page is looked for, in a prefix laid out as an install makes it.
struct HelpPlaceRow {
    std::string name;
    bool beside;
    bool shared;
    std::string expected; // relative to the prefix
};

class HelpPlace : public ::testing::TestWithParam<HelpPlaceRow> {};

TEST_P(HelpPlace, BesideTheExecutableFirstThenTheSharedFolder) {
    const HelpPlaceRow& row = GetParam();
    const std::string prefix = testenv::Root() + "/prefix/";
    fs::create_directories(prefix + "bin");
    if (row.beside) {
        ASSERT_TRUE(testenv::WriteFile(prefix + "bin/help.htm", "beside"));
    }
    if (row.shared) {
        ASSERT_TRUE(testenv::WriteFile(prefix + "share/velmora/help.htm", "shared"));
    } else { // a folder of that name is no page
        fs::create_directories(prefix + "share/velmora/help.htm");
    }
    // The argument ends in a slash, as a folder does here. The shared page is looked for next to
    // "bin", not under it, and when neither page exists the answer is still the path beside the
    // executable.
    EXPECT_EQ(std::string(HelpPage::Locate(CString((prefix + "bin/").c_str())).GetString()),
              prefix + row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, HelpPlace,
                         ::testing::ValuesIn(std::vector<HelpPlaceRow>{
                             {"OnlyBeside", true, false, "bin/help.htm"},
                             {"OnlyShared", false, true, "share/velmora/help.htm"},
                             {"BothPrefersBeside", true, true, "bin/help.htm"},
                             {"NeitherNamesTheOneBeside", false, false, "bin/help.htm"},
                         }),
                         [](const auto& info) { return info.param.name; });

// The root has no parent in which a share folder could lie, and the slash must not be doubled in
// the result.
TEST(HelpPlaceTest, ExecutableAtTheRootLooksBesideIt) {
    EXPECT_EQ(std::string(HelpPage::Locate(CString("/")).GetString()), "/help.htm");
}

} // namespace
