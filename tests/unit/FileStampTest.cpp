// A file's stamp changes with every way a writer changes it, and only then.
#include "platform/FileStamp.h"
#include "platform/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

// Gives the file back the times it had, so that only what else changed can tell.
void SetTimes(const std::string& path, const struct timespec& modified) {
    const struct timespec times[2] = {modified, modified};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct timespec Modified(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

struct ChangeRow {
    const char* name;
    std::function<void(const std::string&)> change;
    bool changed;
};

class FileStampChange : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(FileStampChange, TellsWhetherTheFileChanged) {
    const std::string path = testenv::InstallDir() + "/WhiteList.txt";
    ASSERT_TRUE(testenv::WriteFile(path, "a.example\r\n"));
    const FileStamp before = FileStamp::Of(path);
    ASSERT_TRUE(before.Exists());
    GetParam().change(path);
    EXPECT_EQ(FileStamp::Of(path) != before, GetParam().changed);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileStampChange,
    ::testing::Values(
        ChangeRow{"Untouched", [](const std::string&) {}, false},
        ChangeRow{"ReadOnly", [](const std::string& path) { (void)testenv::ReadFile(path); },
                  false},
        // Same size and modification time: the inode tells, and the change time too.
        ChangeRow{"ReplacedByRenameAlike",
                  [](const std::string& path) {
                      const struct timespec modified = Modified(path);
                      AtomicFile::Replace(path, "b.example\r\n");
                      SetTimes(path, modified);
                  },
                  true},
        ChangeRow{"WrittenInPlace",
                  [](const std::string& path) { testenv::WriteFile(path, "a.example\r\nb\r\n"); },
                  true},
        ChangeRow{"Removed", [](const std::string& path) { ::unlink(path.c_str()); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Two files alike in all a stamp holds but their inode, as a file replaced by rename can be
// with coarse file times: the inode alone must tell them apart.
TEST(FileStampTest, FilesThatDifferOnlyInTheirInodeHaveDifferentStamps) {
    const std::string a = testenv::InstallDir() + "/a";
    const std::string b = testenv::InstallDir() + "/b";
    ASSERT_TRUE(testenv::WriteFile(a, "a.example\r\n"));
    ASSERT_TRUE(testenv::WriteFile(b, "b.example\r\n"));
    const struct timespec modified = Modified(a);
    struct stat sa {
    }, sb{};
    // Both change times come from the same tick of the file system's clock, most tries.
    bool alike = false;
    for (int attempt = 0; attempt < 100 && !alike; ++attempt) {
        SetTimes(a, modified);
        SetTimes(b, modified);
        ASSERT_EQ(::stat(a.c_str(), &sa), 0);
        ASSERT_EQ(::stat(b.c_str(), &sb), 0);
        alike = sa.st_ctim.tv_sec == sb.st_ctim.tv_sec && sa.st_ctim.tv_nsec == sb.st_ctim.tv_nsec;
    }
    if (!alike)
        GTEST_SKIP() << "this file system never gave two files the same change time";
    ASSERT_EQ(sa.st_dev, sb.st_dev);
    ASSERT_EQ(sa.st_size, sb.st_size);
    ASSERT_NE(sa.st_ino, sb.st_ino);
    EXPECT_NE(FileStamp::Of(a), FileStamp::Of(b));
}

TEST(FileStampTest, AMissingFileHasTheEmptyStamp) {
    const FileStamp missing = FileStamp::Of(testenv::InstallDir() + "/none");
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing, FileStamp());
}
