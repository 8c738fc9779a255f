// The history of blocked windows and the settings beside it are the user's own: the data
// folder the installer's tool makes, and the files the program makes in it, are for their
// owner only, whatever the umask would let others do; folders and files that exist keep
// their modes. Checked as an unprivileged user, with a umask that lets everybody read.
#include "platform/Profile.h"
#include "settings/AllowedListFile.h"
#include "settings/DataFiles.h"
#include "settings/HistoryLog.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

// The permission bits of `path`, or -1 when it cannot be seen.
int ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The tool as the unprivileged user can run it: root's build folder may lie where that user
// cannot reach it (a clone in /root, mode 0700), so the test runs a copy in its own folder,
// which the user is given.
std::string ReachableSetupBinary() {
    const std::string copy = testenv::Root() + "/velmora-setup";
    std::error_code error;
    std::filesystem::copy_file(VELMORA_SETUP_BINARY, copy,
                               std::filesystem::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << "cannot copy " << VELMORA_SETUP_BINARY << ": " << error.message();
    EXPECT_EQ(::chmod(copy.c_str(), 0755), 0);
    return copy;
}

bool InstallPath(const std::string& program, const std::string& dir) {
    ChildProcess setup(
        program, {"install-path", dir},
        {{"XDG_CONFIG_HOME", testenv::ConfigDir()}, {"HOME", testenv::Root() + "/home"}});
    const std::optional<int> status = setup.WaitExit(10s);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << setup.StandardError();
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Writes each of the program's three files in `dir` the way the program does.
void WriteTheProgramsFiles(const CString& dir) {
    EXPECT_TRUE(HistoryLog::Append(dir, "[09:05:07] killed : a.example", true));
    EXPECT_TRUE(WritePrivateProfileStringA("GENERAL", "SaveLog", "1", DataFiles::Options(dir)));
    EXPECT_TRUE(AllowedListFile::Write(DataFiles::AllowedList(dir), {CString("b.example")}));
}

std::vector<std::string> TheProgramsFiles(const CString& dir) {
    return {DataFiles::History(dir).str(), DataFiles::Options(dir).str(),
            DataFiles::AllowedList(dir).str()};
}

TEST(PrivateFilesTest, InstallPathMakesTheDataFolderForItsOwnerOnly) {
    const std::string setup = ReachableSetupBinary();
    unprivileged::Run([&setup] {
        ScopedUmask umask(022);
        const std::string fresh = testenv::DataDir() + "/new/velmora";
        ASSERT_TRUE(InstallPath(setup, fresh));
        EXPECT_EQ(ModeOf(fresh), 0700);

        const std::string existing = testenv::InstallDir();
        ASSERT_EQ(::chmod(existing.c_str(), 0755), 0);
        ASSERT_TRUE(InstallPath(setup, existing));
        EXPECT_EQ(ModeOf(existing), 0755) << "an existing folder keeps its mode";
    });
}

TEST(PrivateFilesTest, TheProgramsNewFilesAreForTheirOwnerOnly) {
    unprivileged::Run([] {
        ScopedUmask umask(022);
        const CString dir(testenv::InstallDir().c_str());
        WriteTheProgramsFiles(dir);
        for (const std::string& file : TheProgramsFiles(dir))
            EXPECT_EQ(ModeOf(file), 0600) << file;
    });
}

TEST(PrivateFilesTest, FilesThatExistKeepTheirMode) {
    unprivileged::Run([] {
        ScopedUmask umask(022);
        const CString dir(testenv::InstallDir().c_str());
        for (const std::string& file : TheProgramsFiles(dir)) {
            ASSERT_TRUE(testenv::WriteFile(file, ""));
            ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        }
        WriteTheProgramsFiles(dir);
        for (const std::string& file : TheProgramsFiles(dir))
            EXPECT_EQ(ModeOf(file), 0644) << file;
    });
}

// Each way the program and the host touch the three files, on a data file that is a link to
// another file (planted by someone who could write in the folder) or that another user owns.
// Nothing reaches the other file or comes from it.
struct ForeignFileRow {
    const char* name;
    const char* file; // in the data folder
    // Runs the operation; false when it read or wrote the foreign content.
    std::function<bool(const CString& dir)> touch;
};

constexpr const char* kForeign = "[GENERAL]\r\nSaveLog=7\r\nforeign.example\r\n";

std::vector<ForeignFileRow> ForeignFileRows() {
    return {
        {"LogAppend", "Log.txt",
         [](const CString& dir) {
             return !HistoryLog::Append(dir, "[09:05:07] killed : a.example", true);
         }},
        {"LogClear", "Log.txt",
         [](const CString& dir) {
             HistoryLog::Clear(dir);
             return true;
         }},
        {"ListLoad", "WhiteList.txt",
         [](const CString& dir) {
             std::vector<CString> lines;
             return AllowedListFile::Load(DataFiles::AllowedList(dir), lines) ==
                        AllowedListFile::ReadResult::Unreadable &&
                    AllowedListFile::Load(DataFiles::AllowedList(dir), lines,
                                          AllowedListFile::Hold::Unlocked) ==
                        AllowedListFile::ReadResult::Unreadable;
         }},
        {"ListAdd", "WhiteList.txt",
         [](const CString& dir) {
             return AllowedListFile::Add(DataFiles::AllowedList(dir), CString("b.example")) ==
                    AllowedListFile::AddResult::Failed;
         }},
        {"OptionsRead", "option.ini",
         [](const CString& dir) {
             char value[16] = {};
             GetPrivateProfileStringA("GENERAL", "SaveLog", "1", value, sizeof value,
                                      DataFiles::Options(dir));
             return std::string(value) == "1";
         }},
        {"OptionsWrite", "option.ini",
         [](const CString& dir) {
             return !WritePrivateProfileStringA("GENERAL", "SaveLog", "0", DataFiles::Options(dir));
         }},
    };
}

void PrintTo(const ForeignFileRow& row, std::ostream* out) {
    *out << row.name;
}

class ForeignDataFile : public ::testing::TestWithParam<ForeignFileRow> {
protected:
    std::string Path() const { return testenv::InstallDir() + "/" + GetParam().file; }
    static std::string Target() { return testenv::Root() + "/victims-file"; }
};

TEST_P(ForeignDataFile, ALinkIsNeitherFollowedNorReplaced) {
    ASSERT_TRUE(testenv::WriteFile(Target(), kForeign));
    ASSERT_EQ(::symlink(Target().c_str(), Path().c_str()), 0);
    EXPECT_TRUE(GetParam().touch(CString(testenv::InstallDir().c_str())));
    EXPECT_EQ(testenv::ReadFile(Target()), kForeign);
    struct stat st;
    ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_P(ForeignDataFile, ALinkToNothingMakesNoFileWhereItPoints) {
    ASSERT_EQ(::symlink(Target().c_str(), Path().c_str()), 0);
    GetParam().touch(CString(testenv::InstallDir().c_str()));
    EXPECT_FALSE(testenv::Exists(Target()));
}

TEST_P(ForeignDataFile, AnotherUsersFileIsNeitherReadNorChanged) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file away";
    ASSERT_TRUE(testenv::WriteFile(Path(), kForeign));
    ASSERT_EQ(::chown(Path().c_str(), unprivileged::kNobody, unprivileged::kNobody), 0);
    EXPECT_TRUE(GetParam().touch(CString(testenv::InstallDir().c_str())));
    EXPECT_EQ(testenv::ReadFile(Path()), kForeign);
}

INSTANTIATE_TEST_SUITE_P(Operations, ForeignDataFile, ::testing::ValuesIn(ForeignFileRows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
