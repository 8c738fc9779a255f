#include "platform/AtomicFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicFileTest, NewFileGetsContentAndMode) {
    const std::string path = testenv::InstallDir() + "/new.txt";
    const std::string content = "binary\0bytes\r\n\xd6\xd0"s;
    mode_t old = ::umask(022);
    bool ok = AtomicFile::Replace(path, content, 0640);
    ::umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(testenv::ReadFile(path), content);
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(Entries(testenv::InstallDir()), std::vector<std::string>{"new.txt"});
}

TEST(AtomicFileTest, ExistingFileKeepsItsPermissionBits) {
    const std::string path = testenv::InstallDir() + "/kept.txt";
    ASSERT_TRUE(testenv::WriteFile(path, "old"));
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ASSERT_TRUE(AtomicFile::Replace(path, "new", 0644));
    EXPECT_EQ(testenv::ReadFile(path), "new");
    EXPECT_EQ(Mode(path), 0604u);
}

TEST(AtomicFileTest, FailureLeavesTheOldFileAndNoTemporary) {
    // A directory in the target's place cannot be replaced by a file: the rename fails last.
    const std::string path = testenv::InstallDir() + "/target";
    fs::create_directory(path);
    ASSERT_TRUE(testenv::WriteFile(path + "/inside", "x"));
    EXPECT_FALSE(AtomicFile::Replace(path, "content"));
    EXPECT_EQ(testenv::ReadFile(path + "/inside"), "x");
    EXPECT_EQ(Entries(testenv::InstallDir()), std::vector<std::string>{"target"});

    EXPECT_FALSE(AtomicFile::Replace(testenv::InstallDir() + "/missing/file", "content"));
    EXPECT_FALSE(testenv::Exists(testenv::InstallDir() + "/missing"));
}

// A process id that no process has any more: a child's, once it has been reaped.
pid_t DeadPid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Writers killed between their write and their rename leave temporaries; the next writer that
// keeps the others out removes those of dead writers, and nothing else.
TEST(AtomicFileTest, StaleTemporariesOfDeadWritersAreRemoved) {
    const std::string dir = testenv::InstallDir();
    const std::string path = dir + "/WhiteList.txt";
    const std::string dead = std::to_string(DeadPid());
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> stale = {"WhiteList.txt.tmp-" + dead + "-0123abcd"};
    const std::vector<std::string> kept = {
        "WhiteList.txt",
        "WhiteList.txt.tmp-" + alive + "-0123abcd", // its writer may still rename it
        "option.ini.tmp-" + dead + "-0123abcd",     // another file's
        "WhiteList.txt.tmp-" + dead + "-0123abc",   // not a name the writer makes
        "WhiteList.txt.tmp-" + dead + "-0123abcdef",
        "WhiteList.txt.tmp--0123abcd",
        "WhiteList.txt.tmp-" + dead + "x-0123abcd",
        "XWhiteList.txt.tmp-" + dead + "-0123abcd",
    };
    for (const auto* names : {&stale, &kept})
        for (const std::string& name : *names)
            ASSERT_TRUE(testenv::WriteFile(dir + "/" + name, "x"));

    AtomicFile::RemoveStaleTemporaries(path);

    std::vector<std::string> left = Entries(dir);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

} // namespace
