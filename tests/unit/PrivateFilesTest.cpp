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
#include <optional>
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

} // namespace
