#include "platform/AtomicFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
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

} // namespace
