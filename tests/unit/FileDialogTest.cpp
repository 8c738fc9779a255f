/*
 * Runs CFileDialog with no user present and checks what it makes of its filter text and of a typed
 * name. ScopedFileDialogAnswer puts a hook in the user's place; DoModal passes it the dialog and
 * takes its name or its refusal, and the tests then read the result code and GetPathName. The hook
 * is set on the class, not on one dialog, so an answer must exist before DoModal runs.
 */
#include "platform/qt/CFileDialog.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Answers the next file dialogs for the scope and remembers what each one offered.
class ScopedFileDialogAnswer {
public:
    // The hook keeps this object's address, so the object must stay where it is until its
    // destructor takes the hook away; a copy would also put the previous hook back twice.
    explicit ScopedFileDialogAnswer(std::optional<std::string> answer)
        : m_previous(CFileDialog::SetHookForTesting(
              [this, answer](const CFileDialog& dialog, CString& chosen) {
                  // Noted before the answer is looked at, so a cancelled dialog counts too. The
                  // pointers are good only while their dialogs exist.
                  seen.push_back(&dialog);
                  if (!answer)
                      return false;
                  chosen = CString(*answer);
                  return true;
              })) {}
    ~ScopedFileDialogAnswer() { CFileDialog::SetHookForTesting(std::move(m_previous)); }
    ScopedFileDialogAnswer(const ScopedFileDialogAnswer&) = delete;
    ScopedFileDialogAnswer& operator=(const ScopedFileDialogAnswer&) = delete;

    std::vector<const CFileDialog*> seen;

private:
    CFileDialog::Hook m_previous;
};

// Labels and patterns alternate between the bars, and the closing double bar ends the list without
// adding a third, empty pair.
TEST(FileDialogTest, FilterTextBecomesNamedPatternsInOrder) {
    CFileDialog dialog(TRUE, "wav", "/music/a.wav", OFN_HIDEREADONLY,
                       "Wav Files(*.wav)|*.wav|All Files(*.*)|*.*||");
    ASSERT_EQ(dialog.Filters().size(), 2u);
    EXPECT_EQ(dialog.Filters()[0].first, "Wav Files(*.wav)");
    EXPECT_EQ(dialog.Filters()[0].second, "*.wav");
    EXPECT_EQ(dialog.Filters()[1].first, "All Files(*.*)");
    EXPECT_EQ(dialog.Filters()[1].second, "*.*");
    EXPECT_EQ(dialog.DefaultExtension(), "wav");
    EXPECT_EQ(dialog.InitialFileName(), "/music/a.wav");
    EXPECT_EQ(dialog.Flags(), OFN_HIDEREADONLY);
}

TEST(FileDialogTest, CancelReportsCancelAndNoPath) {
    ScopedFileDialogAnswer answer(std::nullopt);
    CFileDialog dialog(TRUE, "wav", "/music/a.wav", OFN_HIDEREADONLY, "Wav|*.wav||");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(answer.seen.size(), 1u);
    EXPECT_TRUE(dialog.GetPathName().IsEmpty());
}

struct NameRow {
    std::string name;
    std::string initial;  // the dialog's initial file name
    std::string typed;    // what the user typed or picked
    std::string expected; // the full path reported; "@" stands for the working directory
};

class FileDialogName : public ::testing::TestWithParam<NameRow> {};

TEST_P(FileDialogName, BecomesAFullPathWithTheDefaultExtension) {
    const NameRow& row = GetParam();
    ScopedFileDialogAnswer answer(row.typed);
    CFileDialog dialog(TRUE, "wav", row.initial.c_str(), OFN_HIDEREADONLY,
                       "Wav Files(*.wav)|*.wav|All Files(*.*)|*.*||");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    std::string expected = row.expected;
    // With /work as the working directory, "@/sub/ding.wav" is compared as "/work/sub/ding.wav".
    if (expected.rfind('@', 0) == 0) {
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        expected = std::string(cwd) + expected.substr(1);
    }
    EXPECT_EQ(dialog.GetPathName().str(), expected);
}

// A relative name goes into the initial file's folder, and a relative initial file is itself taken
// from the working directory. The default extension is added only when the last part of the name
// has none: the dot in "/media/v1.2/ding" does not count, and "b.mp3" keeps its own.
INSTANTIATE_TEST_SUITE_P(
    Names, FileDialogName,
    ::testing::ValuesIn(std::vector<NameRow>{
        {"BareNameInTheInitialFolder", "/media/sounds/old.wav", "ding", "/media/sounds/ding.wav"},
        {"FullPathWithoutExtension", "", "/tmp/x/ding", "/tmp/x/ding.wav"},
        {"ExtensionKept", "/media/a.wav", "/media/b.mp3", "/media/b.mp3"},
        {"OtherCaseExtensionKept", "/media/a.wav", "/media/B.WAV", "/media/B.WAV"},
        {"DotInFolderOnly", "", "/media/v1.2/ding", "/media/v1.2/ding.wav"},
        {"RelativeSubfolder", "/media/a.wav", "more/ding", "/media/more/ding.wav"},
        {"InitialAtTheRoot", "/a.wav", "ding", "/ding.wav"},
        {"NoInitialFileUsesTheWorkingDirectory", "", "ding", "@/ding.wav"},
        {"RelativeInitialFile", "sub/a.wav", "ding", "@/sub/ding.wav"},
        {"ChineseName", "/media/a.wav", "\xc9\xf9\xd2\xf4", "/media/\xc9\xf9\xd2\xf4.wav"},
    }),
    [](const auto& info) { return info.param.name; });

} // namespace
