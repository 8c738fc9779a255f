// The buttons of the Allowed and Statistics pages, pressed as a user would, with a
// recording shell, the in-process clipboard and the history menu answered by the test.
#include "pages/CAddressDlg.h"
#include "pages/CAllowedPage.h"
#include "pages/CStatsPage.h"
#include "platform/qt/CMenu.h"
#include "platform/qt/Clipboard.h"
#include "platform/qt/Codec.h"
#include "res/ResourceIds.h"
#include "support/ChildHoldingFile.h"
#include "support/RecordingShell.h"
#include "support/SafetyTimer.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Reads the rows back in display order as the program's own bytes, so they compare directly with
// the literals in these tests.
Lines LinesOf(const CListBox& list) {
    Lines lines;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        lines.push_back(text.str());
    }
    return lines;
}

// Replaces the content instead of adding to it, so a test can call it again on the same list
// halfway through.
void Fill(CListBox& list, const Lines& lines) {
    list.ResetContent();
    for (const std::string& line : lines)
        list.AddString(CString(line));
}

// Numbered(3) gives the stem followed by 0, 1 and 2, and Numbered(0) an empty list. Equal
// arguments give equal lines, so a test calls it once to fill a list and again to build what it
// expects.
Lines Numbered(int count, const std::string& stem = "http://allowed.example/") {
    Lines lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(stem + std::to_string(i));
    return lines;
}

// Presses a button through Qt, whose click() runs the connected handlers before it returns and
// does nothing on a disabled button. A failed ASSERT ends this helper but not the calling test.
void Click(CWnd& page, int id) {
    CWnd* control = page.GetDlgItem(id);
    ASSERT_NE(control, nullptr);
    auto* button = qobject_cast<QAbstractButton*>(control->Widget());
    ASSERT_NE(button, nullptr);
    button->click();
}

// The clipboard holds Unicode; this converts it back to the bytes the program works with.
std::string ClipboardBytes() {
    return Codec::FromQt(QGuiApplication::clipboard()->text());
}

// Both pages as the tab control hosts them: hidden children of one top-level dialog.
class ListPages : public ::testing::Test {
protected:
    void SetUp() override {
        // The host comes first because both pages are created as its children.
        ASSERT_TRUE(host.Create(IDD_ABOUTBOX));
        ASSERT_TRUE(stats.Create(IDD_STATS, &host));
        // The pointer is global to the process, so a page left over from an earlier test would
        // show here.
        ASSERT_EQ(g_pAllowedPage, nullptr);
        ASSERT_TRUE(allowed.Create(IDD_ALLOWED, &host));
        // A marker: a test that expects no copy checks that this text is still there.
        QGuiApplication::clipboard()->setText("before");
    }

    // Members are destroyed in reverse order, so both pages go before the host that is their
    // parent.
    CDialog host{IDD_ABOUTBOX};
    CStatsPage stats;
    CAllowedPage allowed;
    RecordingShell shell;
};

// --- Allowed page: "加入" -------------------------------------------------------------------

struct AddRow {
    const char* name;
    int linesBefore;
    // An empty string is a different case from nullopt: there the user presses OK with nothing
    // typed.
    std::optional<std::string> typed; // nullopt: the user presses "取消"
    bool added;
};

// The list takes up to 99 lines: 98 become 99, and at 99 the address is refused. An empty address
// is refused too, but three blanks count as an address because nothing is trimmed, and the last
// row keeps its outer blanks, capitals and quotes.
const AddRow kAddRows[] = {
    {"AddsToAnEmptyList", 0, "http://a.example/", true},
    {"98LinesBecome99", 98, "http://a.example/", true},
    {"99LinesRefuseAfterTheDialog", 99, "http://a.example/", false},
    {"CancelAddsNothing", 3, std::nullopt, false},
    {"EmptyAddressAddsNothing", 3, "", false},
    {"BlanksOnlyAreAddedAsTyped", 3, "   ", true},
    {"KeptExactlyAsTyped", 1, "  HTTP://Ads.Example/中文?x=\"1\"  ", true},
};

class AllowedPageAdd : public ListPages, public ::testing::WithParamInterface<AddRow> {};

TEST_P(AllowedPageAdd, AppendsWhatWasTypedUnlessRefused) {
    const AddRow& row = GetParam();
    Fill(allowed.m_list, Numbered(row.linesBefore));
    int dialogsSeen = 0;
    // The hook plays the user. It has to press one of the two buttons, since the click on the add
    // button returns once the dialog has ended.
    ScopedModalHook hook([&](CDialog& dialog) {
        ++dialogsSeen;
        EXPECT_EQ(dialog.TemplateId(), IDD_ADDRESS);
        EXPECT_NE(dynamic_cast<CAddressDlg*>(&dialog), nullptr);
        if (row.typed) {
            dialog.GetDlgItem(IDC_ADDRESS)->SetWindowText(row.typed->c_str());
            Click(dialog, IDOK);
        } else {
            // Text is entered before cancelling, so a page that ignored the dialog's result would
            // add it and fail the row.
            dialog.GetDlgItem(IDC_ADDRESS)->SetWindowText("typed, then cancelled");
            Click(dialog, IDCANCEL);
        }
    });

    Click(allowed, IDC_ADD);

    EXPECT_EQ(dialogsSeen, 1) << "the dialog opens whatever the list holds";
    Lines expected = Numbered(row.linesBefore);
    // A row marked as added must have a typed value, because the optional is read here without a
    // check.
    if (row.added)
        expected.push_back(*row.typed);
    EXPECT_EQ(LinesOf(allowed.m_list), expected);
    // Neither an added nor a refused line leaves a selection behind.
    EXPECT_EQ(allowed.m_list.GetCurSel(), LB_ERR);
}

INSTANTIATE_TEST_SUITE_P(Rows, AllowedPageAdd, ::testing::ValuesIn(kAddRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The page does not look for duplicates: two presses with the same address append two equal lines
// after the existing one.
TEST_F(ListPages, AllowedPageAddsTheSameAddressTwice) {
    ScopedModalHook hook([](CDialog& dialog) {
        dialog.GetDlgItem(IDC_ADDRESS)->SetWindowText("http://same.example/");
        Click(dialog, IDOK);
    });
    Fill(allowed.m_list, {"first"});
    Click(allowed, IDC_ADD);
    Click(allowed, IDC_ADD);
    EXPECT_EQ(LinesOf(allowed.m_list),
              (Lines{"first", "http://same.example/", "http://same.example/"}));
}

TEST_F(ListPages, AddressDialogTakesTheEditsTextOnOk) {
    CAddressDlg dialog;
    EXPECT_TRUE(dialog.m_strAddress.IsEmpty());
    // The address is copied from the edit into the member on OK, so it can still be read after the
    // dialog has ended.
    EXPECT_EQ(RunModal(dialog,
                       [](CDialog& shown) {
                           shown.GetDlgItem(IDC_ADDRESS)->SetWindowText("http://typed.example/");
                           Click(shown, IDOK);
                       }),
              IDOK);
    EXPECT_EQ(dialog.m_strAddress, "http://typed.example/");
}

// --- Both pages: "删除", "清空", "浏览", "复制" -------------------------------------------------

const std::string kReport = "[09:05:07] killed : http://ads.example/pop?id=7";
// What remains of kReport once its 20-character prefix is gone: "[09:05:07]" is 10 characters and
// " killed : " another 10.
const std::string kReportAddress = "http://ads.example/pop?id=7";

TEST_F(ListPages, AllowedPageDeletesExactlyTheSelectedLine) {
    Fill(allowed.m_list, {"a", "b", "c", "d"});
    // A line from the middle, so that deleting the first or the last one instead would show.
    allowed.m_list.SetCurSel(1);
    Click(allowed, IDC_DELETE);
    EXPECT_EQ(LinesOf(allowed.m_list), (Lines{"a", "c", "d"}));
    // With the selection gone, a second press deletes nothing, as the test without a selection
    // shows.
    EXPECT_EQ(allowed.m_list.GetCurSel(), LB_ERR);
}

TEST_F(ListPages, StatsPageDeletesExactlyTheSelectedLine) {
    Fill(stats.m_list, {"[00:00:01] killed : a", "[00:00:02] killed : b"});
    stats.m_list.SetCurSel(0);
    // Deleting the first line moves the second up to index 0, yet it must not become selected.
    Click(stats, IDC_DELETE);
    EXPECT_EQ(LinesOf(stats.m_list), (Lines{"[00:00:02] killed : b"}));
    EXPECT_EQ(stats.m_list.GetCurSel(), LB_ERR);
}

TEST_F(ListPages, ClearEmptiesEachPagesOwnListOnly) {
    Fill(allowed.m_list, {"a", "b"});
    Fill(stats.m_list, {kReport});
    Click(allowed, IDC_CLEAR);
    EXPECT_EQ(allowed.m_list.GetCount(), 0);
    EXPECT_EQ(LinesOf(stats.m_list), Lines{kReport});
    // Filled again so that the second half, which clears the statistics, would notice a line lost
    // from this page.
    Fill(allowed.m_list, {"a"});
    Click(stats, IDC_CLEAR);
    EXPECT_EQ(stats.m_list.GetCount(), 0);
    EXPECT_EQ(LinesOf(allowed.m_list), Lines{"a"});
}

TEST_F(ListPages, WithoutASelectionNoButtonDoesAnything) {
    Fill(allowed.m_list, {"http://a.example/", "http://b.example/"});
    Fill(stats.m_list, {kReport});
    // The casts give both pointers one type, which the braced list needs. The buttons pressed in
    // the loop have the same ids on both pages.
    for (CDialog* page : {static_cast<CDialog*>(&allowed), static_cast<CDialog*>(&stats)}) {
        Click(*page, IDC_DELETE);
        Click(*page, IDC_BROWSE);
        Click(*page, IDC_COPY);
    }
    // Pressed on the statistics page alone: on the allowed page the same id opens the address
    // dialog, with or without a selection.
    Click(stats, IDC_ADD);
    EXPECT_EQ(LinesOf(allowed.m_list), (Lines{"http://a.example/", "http://b.example/"}));
    EXPECT_EQ(LinesOf(stats.m_list), Lines{kReport});
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST_F(ListPages, AllowedPageBrowsesTheLineAsItStands) {
    // The selected line has a blank in it, which must reach the shell unchanged, without being cut
    // or quoted.
    Fill(allowed.m_list, {"http://a.example/", "http://b.example/x y"});
    allowed.m_list.SetCurSel(1);
    Click(allowed, IDC_BROWSE);
    EXPECT_EQ(shell.calls,
              std::vector<ShellCall>{ShellCall::Open("http://b.example/x y", SW_SHOW)});
}

TEST_F(ListPages, StatsPageBrowsesTheAddressWithoutItsTimePrefix) {
    Fill(stats.m_list, {"[23:59:59] killed : http://other.example/", kReport});
    // The second line is selected, so a page that took the first one would open the wrong address.
    stats.m_list.SetCurSel(1);
    Click(stats, IDC_BROWSE);
    EXPECT_EQ(shell.calls, std::vector<ShellCall>{ShellCall::Open(kReportAddress, SW_SHOW)});
}

struct CopyRow {
    const char* name;
    bool statsPage;
    std::string line;
};

const CopyRow kCopyRows[] = {
    {"AllowedAddress", false, "http://allowed.example/页面"},
    {"StatsLineWithItsPrefix", true, "[09:05:07] killed : 广告窗口 http://ads.example/"},
    {"EmptyLine", false, ""},
};

class PageCopy : public ListPages, public ::testing::WithParamInterface<CopyRow> {};

TEST_P(PageCopy, PutsTheWholeLineOnTheClipboardAndClosesIt) {
    // The two pages are different types, so one branch is cast to CDialog& to give the conditional
    // a common base.
    CDialog& page = GetParam().statsPage ? static_cast<CDialog&>(stats) : allowed;
    CListBox& list = GetParam().statsPage ? stats.m_list : allowed.m_list;
    Fill(list, {"other line", GetParam().line});
    list.SetCurSel(1);

    Click(page, IDC_COPY);

    // Checked as bytes here and as Unicode below, so a conversion that goes wrong one way shows
    // even with the Chinese rows. In the row with the empty line, "before" has to give way to
    // empty text.
    EXPECT_EQ(ClipboardBytes(), GetParam().line);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Codec::ToQt(GetParam().line));
    EXPECT_FALSE(IsClipboardOpenForTesting());
    EXPECT_EQ(LinesOf(list), (Lines{"other line", GetParam().line}));
}

INSTANTIATE_TEST_SUITE_P(Rows, PageCopy, ::testing::ValuesIn(kCopyRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListPages, CopyWhileTheClipboardIsHeldElsewhereChangesNothing) {
    Fill(allowed.m_list, {"http://a.example/"});
    allowed.m_list.SetCurSel(0);
    // The test itself plays the other holder: while the clipboard is open, the page's own attempt
    // to open it has to fail.
    ASSERT_TRUE(OpenClipboard(nullptr));
    Click(allowed, IDC_COPY);
    EXPECT_TRUE(IsClipboardOpenForTesting()) << "the other holder's clipboard stays open";
    // The open state outlives this test, so it is released here; otherwise later copies would be
    // refused.
    CloseClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST_F(ListPages, CopyWhoseBlockCannotBeHadStillClosesTheClipboard) {
    Fill(stats.m_list, {kReport});
    stats.m_list.SetCurSel(0);
    {
        // Makes the allocation fail until the end of the block. The page has opened the clipboard
        // by its own click and must close it on this path as well.
        ScopedGlobalAllocFailure failure;
        Click(stats, IDC_COPY);
        EXPECT_FALSE(IsClipboardOpenForTesting());
    }
    // Nothing was left half-done: the next copy goes through.
    Click(stats, IDC_COPY);
    EXPECT_EQ(ClipboardBytes(), kReport);
    EXPECT_FALSE(IsClipboardOpenForTesting());
}

// --- Statistics page: "加入允许广告" ----------------------------------------------------------

TEST_F(ListPages, AllowAddsTheAddressAndLeavesTheStatisticsAlone) {
    Fill(allowed.m_list, {"http://kept.example/"});
    Fill(stats.m_list, {"[00:00:00] killed : x", kReport});
    stats.m_list.SetCurSel(1);
    Click(stats, IDC_ADD);
    // The second press adds the address again: duplicates are accepted here as on the allowed
    // page, and the selection survives the first press.
    Click(stats, IDC_ADD);
    EXPECT_EQ(LinesOf(allowed.m_list),
              (Lines{"http://kept.example/", kReportAddress, kReportAddress}));
    EXPECT_EQ(LinesOf(stats.m_list), (Lines{"[00:00:00] killed : x", kReport}));
    EXPECT_EQ(stats.m_list.GetCurSel(), 1);
}

struct AllowLimitRow {
    const char* name;
    int allowedLines;
    bool added;
};

// The limit matches the one for typed addresses: 98 lines take one more and 99 take none. A list
// that already holds 120 is not cut back to 99.
const AllowLimitRow kAllowLimitRows[] = {
    {"98LinesTakeOneMore", 98, true},
    {"99LinesRefuseSilently", 99, false},
    {"OverfullListStaysAsItIs", 120, false},
};

class StatsPageAllowLimit : public ListPages,
                            public ::testing::WithParamInterface<AllowLimitRow> {};

TEST_P(StatsPageAllowLimit, StopsAtTheAllowedPagesOwnLimit) {
    Fill(allowed.m_list, Numbered(GetParam().allowedLines));
    Fill(stats.m_list, {kReport});
    stats.m_list.SetCurSel(0);
    Click(stats, IDC_ADD);
    Lines expected = Numbered(GetParam().allowedLines);
    // What is added is the bare address, without the time prefix of the report.
    if (GetParam().added)
        expected.push_back(kReportAddress);
    EXPECT_EQ(LinesOf(allowed.m_list), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, StatsPageAllowLimit, ::testing::ValuesIn(kAllowLimitRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Built without the ListPages fixture, because that one creates an allowed page and so sets the
// pointer that has to be null here.
TEST(StatsPageAlone, AllowWithoutAnAllowedPageDoesNothing) {
    CDialog host(IDD_ABOUTBOX);
    ASSERT_TRUE(host.Create(IDD_ABOUTBOX));
    CStatsPage stats;
    ASSERT_TRUE(stats.Create(IDD_STATS, &host));
    ASSERT_EQ(g_pAllowedPage, nullptr);
    stats.m_list.AddString(kReport.c_str());
    stats.m_list.SetCurSel(0);
    // The page must check the pointer before using it; the click has to come back with the report
    // still listed.
    Click(stats, IDC_ADD);
    EXPECT_EQ(LinesOf(stats.m_list), Lines{kReport});
}

// Follows the pointer through the page's life: null after construction, set by Create, and null
// again once the page is destroyed at the end of the inner block. StatsPage's allow button depends
// on this.
TEST(AllowedPageRegistration, PointerIsSetWhenTheWindowIsCreated) {
    CDialog host(IDD_ABOUTBOX);
    ASSERT_TRUE(host.Create(IDD_ABOUTBOX));
    {
        CAllowedPage page;
        EXPECT_EQ(g_pAllowedPage, nullptr);
        ASSERT_TRUE(page.Create(IDD_ALLOWED, &host));
        EXPECT_EQ(g_pAllowedPage, &page);
    }
    EXPECT_EQ(g_pAllowedPage, nullptr);
}

// --- Statistics page: the history menu and Log.txt ------------------------------------------

class HistoryMenu : public ListPages {
protected:
    void SetUp() override {
        // The pages have to exist before a menu can be opened. The install directory is not
        // registered here; each test that needs it does so itself.
        ListPages::SetUp();
        logPath = testenv::InstallDir() + "/Log.txt";
    }
    // Chooses `command` from the history menu, as the user would, and lets it arrive.
    void Choose(UINT command) {
        // The return value stands for the user's choice, and 0 for a menu closed without one. The
        // hook must be in place before the click, which opens the menu.
        ScopedPopupHook hook([&](CMenu&, int, int) { return command; });
        Click(stats, IDC_HISTORY);
        // The chosen command is not handled within the click but comes through the event queue, so
        // without this call the checks would run too early.
        QCoreApplication::processEvents();
    }

    std::string logPath;
};

TEST_F(HistoryMenu, OpensBelowTheButtonWithItsTwoCommands) {
    std::vector<std::pair<UINT, std::string>> items;
    // The start values of -1 show a hook that did not run, unless the button really lies there.
    int x = -1;
    int y = -1;
    ScopedPopupHook hook([&](CMenu& menu, int atX, int atY) {
        for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
            items.emplace_back(menu.GetMenuItemID(static_cast<int>(i)),
                               menu.GetMenuString(static_cast<int>(i)).str());
        x = atX;
        y = atY;
        // Dismisses the menu, so that looking at its items sets off no command.
        return 0u;
    });

    Click(stats, IDC_HISTORY);

    EXPECT_EQ(items, (std::vector<std::pair<UINT, std::string>>{
                         {ID_SHOW_HISTORY, "显示历史纪录"}, {ID_CLEAR_HISTORY, "清空历史纪录"}}));
    CRect button;
    stats.GetDlgItem(IDC_HISTORY)->GetWindowRect(&button);
    // The menu's top left corner meets the button's bottom left one.
    EXPECT_EQ(x, button.left);
    EXPECT_EQ(y, button.bottom);
}

TEST_F(HistoryMenu, ShowOpensLogTxtOfTheRegisteredDirectory) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    ASSERT_TRUE(testenv::WriteFile(logPath, "Tuesday, February 25, 2003\r\n"));
    Choose(ID_SHOW_HISTORY);
    EXPECT_EQ(shell.calls, std::vector<ShellCall>{ShellCall::Open(logPath, SW_SHOW)});
}

TEST_F(HistoryMenu, ShowReadsTheDirectoryAfreshEachTime) {
    // Both folders get a log, so the two calls can differ by the registered directory alone.
    const std::string other = testenv::Root() + "/moved";
    ASSERT_TRUE(testenv::WriteFile(logPath, "old\r\n"));
    ASSERT_TRUE(testenv::WriteFile(other + "/Log.txt", "new\r\n"));
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    Choose(ID_SHOW_HISTORY);
    ASSERT_TRUE(testreg::SetInstallPath(other));
    Choose(ID_SHOW_HISTORY);
    // The second call must name the new folder; a path remembered from the first one would repeat
    // it.
    EXPECT_EQ(shell.calls, (std::vector<ShellCall>{ShellCall::Open(logPath),
                                                   ShellCall::Open(other + "/Log.txt")}));
}

TEST_F(HistoryMenu, ShowWithoutARegisteredDirectoryDoesNothing) {
    // The log exists where it normally would, so the missing shell call comes from the missing
    // registration and not from a missing file.
    ASSERT_TRUE(testenv::WriteFile(logPath, "x\r\n"));
    Choose(ID_SHOW_HISTORY);
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(HistoryMenu, ClearCutsLogTxtToZeroBytesAndKeepsTheList) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    ASSERT_TRUE(testenv::WriteFile(logPath, "Tuesday, February 25, 2003\r\n" + kReport + "\r\n"));
    Fill(stats.m_list, {kReport});
    Choose(ID_CLEAR_HISTORY);
    // The file is emptied, not deleted, and the lines on the page are separate from it and stay.
    EXPECT_TRUE(fs::exists(logPath));
    EXPECT_EQ(fs::file_size(logPath), 0u);
    EXPECT_EQ(LinesOf(stats.m_list), Lines{kReport});
}

// Clearing opens the log in a way that makes it when absent, so the result is an empty file and
// not an error.
TEST_F(HistoryMenu, ClearCreatesAMissingLogEmpty) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    Choose(ID_CLEAR_HISTORY);
    ASSERT_TRUE(fs::exists(logPath));
    EXPECT_EQ(fs::file_size(logPath), 0u);
}

TEST_F(HistoryMenu, ClearWhileAnotherProcessHoldsTheLogChangesNothing) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    const std::string content = "Tuesday, February 25, 2003\r\n" + kReport + "\r\n";
    ASSERT_TRUE(testenv::WriteFile(logPath, content));
    {
        // The inner block limits how long the child holds the file. After it the same command
        // succeeds, which shows that the holder was what stopped the first attempt.
        ChildHoldingFile holder(logPath);
        ASSERT_TRUE(holder.Holding());
        Choose(ID_CLEAR_HISTORY);
        EXPECT_EQ(testenv::ReadFile(logPath), content);
    }
    Choose(ID_CLEAR_HISTORY);
    EXPECT_EQ(fs::file_size(logPath), 0u);
}

// A Log.txt that is a link is no history of ours: neither it nor what it points to changes.
TEST_F(HistoryMenu, ClearLeavesALinkedLogAndItsTargetAlone) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    const std::string target = testenv::Root() + "/someone-elses.txt";
    ASSERT_TRUE(testenv::WriteFile(target, "theirs\r\n"));
    fs::create_symlink(target, logPath);
    Choose(ID_CLEAR_HISTORY);
    EXPECT_EQ(testenv::ReadFile(target), "theirs\r\n");
    // is_symlink looks at the link itself, so this also rules out that it was replaced by a new
    // empty file.
    EXPECT_TRUE(fs::is_symlink(logPath));
}

// A data folder other users can write in is not used at all, whatever Log.txt is there.
TEST_F(HistoryMenu, ClearInAFolderOthersCanWriteInChangesNothing) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    ASSERT_TRUE(testenv::WriteFile(logPath, "kept\r\n"));
    // Set after the log is written, so the file is in place when the folder becomes writable for
    // everyone. Both commands are then tried: the log must be neither emptied nor shown.
    ASSERT_EQ(::chmod(testenv::InstallDir().c_str(), 0777), 0);
    Choose(ID_CLEAR_HISTORY);
    Choose(ID_SHOW_HISTORY);
    ::chmod(testenv::InstallDir().c_str(), 0700);
    EXPECT_EQ(testenv::ReadFile(logPath), "kept\r\n");
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(HistoryMenu, ClearWithoutARegisteredDirectoryCreatesNothing) {
    Choose(ID_CLEAR_HISTORY);
    // The install directory is known to the test but not registered, so the page has no path and
    // must not fall back on a guess.
    EXPECT_FALSE(fs::exists(logPath));
}

TEST_F(HistoryMenu, DismissedMenuDoesNothing) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    ASSERT_TRUE(testenv::WriteFile(logPath, "x\r\n"));
    // 0 is what a closed menu returns; with the directory registered and a log present, either
    // command would have left a trace.
    Choose(0);
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ(testenv::ReadFile(logPath), "x\r\n");
}

} // namespace
