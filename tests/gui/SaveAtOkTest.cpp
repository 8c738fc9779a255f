// What OK writes and what it says when it cannot: WhiteList.txt keeps the lines the Allowed
// page never showed, and a save that could not be made keeps the window up, says so on the
// line beside the buttons and leaves the edits on the pages.
#include "support/ChildHoldingDirectory.h"
#include "support/ListLines.h"
#include "support/SettingsDialogFixture.h"

#include "pages/CStatsPage.h"
#include "settings/AllowedListFile.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using settingstest::SettingsDialogTest;

Lines Numbered(int first, int last) {
    Lines lines;
    for (int i = first; i <= last; ++i)
        lines.push_back("www.site" + std::to_string(i) + ".example");
    return lines;
}

std::string Joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SaveAtOk : public SettingsDialogTest {
protected:
    void Ok() { dlg.SendMessage(WM_COMMAND, IDOK, 0); }
    Lines Shown() { return ListLines(Allowed().m_list); }
    std::string Notice() {
        CString text;
        if (CWnd* notice = dlg.GetDlgItem(IDC_SAVE_NOTICE))
            notice->GetWindowText(text);
        return text.str();
    }
};

// The page shows the loader's 99 lines of a 120-line file; OK, pressed with any page in
// front, with or without an edit on the Allowed page, keeps lines 100 to 120.
struct LongListRow {
    const char* name;
    int page;
    bool edited;
};

void PrintTo(const LongListRow& row, std::ostream* out) {
    *out << row.name;
}

class LongListAtOk : public SaveAtOk, public ::testing::WithParamInterface<LongListRow> {};

TEST_P(LongListAtOk, KeepsTheLinesThePageDoesNotShow) {
    ASSERT_TRUE(RegisterInstall());
    ASSERT_TRUE(testenv::WriteFile(AllowedFile(), Joined(Numbered(1, 120))));
    CreateDialog();
    ASSERT_EQ(Shown(), Numbered(1, 99));
    if (GetParam().edited) {
        Allowed().m_list.DeleteString(0);
        Allowed().m_list.AddString("mine.example");
    }
    dlg.ShowPage(GetParam().page);

    Ok();

    const Lines file = GetParam().edited
                           ? Numbered(2, 99) + Lines{"mine.example"} + Numbered(100, 120)
                           : Numbered(1, 120);
    EXPECT_EQ(testenv::ReadFile(AllowedFile()), Joined(file));
    EXPECT_EQ(Shown(), Lines(file.begin(), file.begin() + 99));
    EXPECT_EQ(Notice(), "");

    // And again: the lines stay through any number of saves.
    Ok();
    EXPECT_EQ(testenv::ReadFile(AllowedFile()), Joined(file));
}

const LongListRow kLongListRows[] = {
    {"GeneralPage", 0, false},      {"StatisticsPage", 1, false},   {"AllowedPage", 2, false},
    {"GeneralPageEdited", 0, true}, {"AllowedPageEdited", 2, true},
};

INSTANTIATE_TEST_SUITE_P(Lines120, LongListAtOk, ::testing::ValuesIn(kLongListRows),
                         [](const auto& info) { return std::string(info.param.name); });

// More lines than the loader takes, added from the Statistics page, are saved whole; the
// page then shows what the next load shows.
TEST_F(SaveAtOk, APageOfMoreThan99LinesIsSavedWholeAndShownAsLoaded) {
    ASSERT_TRUE(RegisterInstall());
    ASSERT_TRUE(testenv::WriteFile(AllowedFile(), Joined(Numbered(1, 99))));
    CreateDialog();
    for (const std::string& line : Numbered(100, 105))
        Allowed().m_list.AddString(CString(line.c_str()));

    Ok();

    EXPECT_EQ(testenv::ReadFile(AllowedFile()), Joined(Numbered(1, 105)));
    EXPECT_EQ(Shown(), Numbered(1, 99));
}

// Each way a save fails, made after the start-up load read the files.
struct FailureRow {
    const char* name;
    std::function<void()> arrange; // may hold a resource until `release`
    const char* notice;
    bool optionsSaved; // option.ini took the General page's edit
};

void PrintTo(const FailureRow& row, std::ostream* out) {
    *out << row.name;
}

std::optional<ChildHoldingDirectory> g_holder;

void Replace(const std::string& path, const std::function<void(const char*)>& make) {
    ASSERT_TRUE(fs::remove(path));
    make(path.c_str());
}

std::vector<FailureRow> FailureRows() {
    const char* listNotice = "允许广告未能保存，修改仍在页面上";
    const char* settingsNotice = "设置未能保存，修改仍在页面上";
    return {
        {"ListLockHeldByAnotherProgram",
         [] {
             g_holder.emplace(testenv::InstallDir());
             ASSERT_TRUE(g_holder->Holding());
         },
         listNotice, true},
        {"ListIsADirectory",
         [] {
             Replace(testenv::InstallDir() + "/WhiteList.txt",
                     [](const char* p) { ASSERT_EQ(::mkdir(p, 0700), 0); });
         },
         listNotice, true},
        {"ListIsAFifo",
         [] {
             Replace(testenv::InstallDir() + "/WhiteList.txt",
                     [](const char* p) { ASSERT_EQ(::mkfifo(p, 0600), 0); });
         },
         listNotice, true},
        {"OptionsIsADirectory",
         [] {
             Replace(testenv::InstallDir() + "/option.ini",
                     [](const char* p) { ASSERT_EQ(::mkdir(p, 0700), 0); });
         },
         settingsNotice, false},
        {"DataFolderNoLongerRegistered",
         [] { ASSERT_TRUE(settingstest::StoreInstallPath(std::string("relative") + '\0')); },
         settingsNotice, false},
    };
}

class FailedSave : public SaveAtOk, public ::testing::WithParamInterface<FailureRow> {
protected:
    void TearDown() override {
        g_holder.reset();
        SaveAtOk::TearDown();
    }
};

TEST_P(FailedSave, KeepsTheWindowUpSaysSoAndKeepsTheEdits) {
    ASSERT_TRUE(RegisterInstall());
    ASSERT_TRUE(testenv::WriteFile(OptionFile(), "[HOTKEY]\r\nDISABLE=2\r\n"));
    ASSERT_TRUE(testenv::WriteFile(AllowedFile(), "kept.example\r\n"));
    CreateDialog();
    dlg.ShowPage(CPageTabCtrl::AllowedPage);
    General().m_hotkeyCombo.SetCurSel(1);
    Allowed().m_list.AddString("typed.example");
    GetParam().arrange();
    if (HasFatalFailure())
        return;

    Ok();

    EXPECT_TRUE(dlg.IsWindowVisible()) << "closed as if it had saved";
    EXPECT_EQ(Notice(), GetParam().notice);
    EXPECT_EQ(Shown(), (Lines{"kept.example", "typed.example"}));
    EXPECT_EQ(General().m_hotkeyCombo.GetCurSel(), 1);
    if (GetParam().optionsSaved) {
        EXPECT_NE(testenv::ReadFile(OptionFile()).find("DISABLE=1\r\n"), std::string::npos);
    }
    auto* label = qobject_cast<QLabel*>(dlg.GetDlgItem(IDC_SAVE_NOTICE)->Widget());
    ASSERT_NE(label, nullptr);
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
        << "the notice does not fit its line";
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedSave, ::testing::ValuesIn(FailureRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The cause goes away: the next OK saves what the pages kept, hides the window and clears
// the line.
TEST_F(SaveAtOk, TheNextOkAfterAFailedSaveSavesTheKeptEditsAndClearsTheLine) {
    ASSERT_TRUE(RegisterInstall());
    ASSERT_TRUE(testenv::WriteFile(AllowedFile(), "kept.example\r\n"));
    CreateDialog();
    dlg.ShowPage(CPageTabCtrl::AllowedPage);
    Allowed().m_list.AddString("typed.example");
    {
        ChildHoldingDirectory other(testenv::InstallDir());
        ASSERT_TRUE(other.Holding());
        Ok();
        ASSERT_NE(Notice(), "");
        EXPECT_EQ(testenv::ReadFile(AllowedFile()), "kept.example\r\n");
    }

    Ok();

    EXPECT_EQ(testenv::ReadFile(AllowedFile()), "kept.example\r\ntyped.example\r\n");
    EXPECT_EQ(Notice(), "");
    EXPECT_FALSE(dlg.IsWindowVisible());
}

// A list that could not be read at the start is left alone at OK: with an edit on the page
// that edit is not saved, and the window says so; without one there was nothing to save.
TEST_F(SaveAtOk, AnUnreadListIsNotSavedAndOnlyAnEditMakesThatAFailure) {
    ASSERT_TRUE(RegisterInstall());
    ASSERT_EQ(::mkfifo(AllowedFile().c_str(), 0600), 0);
    CreateDialog();
    dlg.ShowPage(CPageTabCtrl::GeneralPage);
    Ok();
    EXPECT_EQ(Notice(), "");
    EXPECT_FALSE(dlg.IsWindowVisible());

    dlg.ShowPage(CPageTabCtrl::AllowedPage);
    Allowed().m_list.AddString("typed.example");
    Ok();
    EXPECT_EQ(Notice(), "允许广告未能保存，修改仍在页面上");
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(fs::symlink_status(AllowedFile()).type(), fs::file_type::fifo);
}

} // namespace
