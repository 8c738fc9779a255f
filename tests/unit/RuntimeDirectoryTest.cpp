// The per-user runtime directory: where it is, and which directories are refused.
#include "platform/RuntimeDirectory.h"
#include "channel/CSharedBlock.h"
#include "platform/WindowTitleLock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The effective user id, in decimal, as it appears in the fallback directory's name.
std::string Uid() {
    return std::to_string(::geteuid());
}

// The mode is set by a separate chmod because mkdir applies the umask: with 022, a requested 0777
// would end up as 0755 and the writable rows would test nothing. A directory that already exists
// just gets the new mode.
std::string MakeDir(const std::string& path, mode_t mode) {
    ::mkdir(path.c_str(), 0700);
    ::chmod(path.c_str(), mode);
    return path;
}

// The arranging step is a function because the table is built before any test runs, while the
// directories and variables must be set up within the running test.
struct RefusedCase {
    const char* name;
    // Points the environment at a bad directory; returns the directory that must stay empty.
    std::function<std::string()> arrange;
    bool needsRoot;
};

// Rows are named in test output by their name alone.
void PrintTo(const RefusedCase& row, std::ostream* os) {
    *os << row.name;
}

class RuntimeDirectoryRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RuntimeDirectoryRefusedTest, NothingIsCreatedInIt) {
    const RefusedCase& row = GetParam();
    // Only root may hand a directory to another user, so these rows are skipped for everyone else.
    if (row.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a directory to another user";
    const std::string watched = row.arrange();

    std::string path;
    EXPECT_FALSE(RuntimeDirectory::Get(path));
    EXPECT_EQ(RuntimeDirectory::Open(), -1);
    // The refusal has to reach the users of the directory too: the block gets no view, the lock is
    // not held, and the title counts as not taken.
    CSharedBlock block;
    EXPECT_FALSE(block.Create("Varnel", 216));
    EXPECT_EQ(block.GetView(), nullptr);
    WindowTitleLock title("Velmora");
    EXPECT_FALSE(title.Held());
    EXPECT_FALSE(WindowTitleLock::IsTaken("Velmora"));

    std::error_code ec;
    // With an error code passed in, a directory that cannot be read yields false and fails the
    // check instead of throwing.
    EXPECT_TRUE(fs::is_empty(watched, ec)) << watched;
}

const RefusedCase kRefused[] = {
    {"Symlink",
     [] {
         // The target is a private directory of the right owner, so the link is the only ground
         // for refusal. It is also the one watched, since files made through the link would land
         // there.
         std::string real = MakeDir(testenv::Root() + "/real", 0700);
         fs::create_directory_symlink(real, testenv::Root() + "/link");
         testenv::SetEnv("XDG_RUNTIME_DIR", testenv::Root() + "/link");
         return real;
     },
     false},
    {"WorldWritable",
     [] {
         testenv::SetEnv("XDG_RUNTIME_DIR", MakeDir(testenv::Root() + "/open", 0777));
         return testenv::Root() + "/open";
     },
     false},
    {"GroupWritable",
     [] {
         testenv::SetEnv("XDG_RUNTIME_DIR", MakeDir(testenv::Root() + "/group", 0770));
         return testenv::Root() + "/group";
     },
     false},
    {"NotADirectory",
     [] {
         testenv::WriteFile(testenv::Root() + "/file", "");
         testenv::SetEnv("XDG_RUNTIME_DIR", testenv::Root() + "/file");
         return testenv::Root() + "/home"; // the file itself cannot hold anything
     },
     false},
    {"Missing",
     [] {
         testenv::SetEnv("XDG_RUNTIME_DIR", testenv::Root() + "/missing");
         return testenv::Root() + "/home";
     },
     false},
    {"OwnedByAnotherUser",
     [] {
         std::string dir = MakeDir(testenv::Root() + "/theirs", 0700);
         // Mode 0700 does not stop root, who runs this row, so only a check of the owner can
         // refuse the directory.
         [[maybe_unused]] int rc = ::chown(dir.c_str(), 65534, 65534);
         testenv::SetEnv("XDG_RUNTIME_DIR", dir);
         return dir;
     },
     true},
    {"FallbackIsSymlink",
     [] {
         std::string tmp = MakeDir(testenv::Root() + "/tmp", 0700);
         std::string real = MakeDir(testenv::Root() + "/real", 0700);
         fs::create_directory_symlink(real, tmp + "/velmora-" + Uid());
         // The fallback rows remove the variable so that the lookup moves on to TMPDIR, where the
         // directory named after the user is already in place and bad.
         testenv::UnsetEnv("XDG_RUNTIME_DIR");
         testenv::SetEnv("TMPDIR", tmp);
         return real;
     },
     false},
    {"FallbackWorldWritable",
     [] {
         std::string tmp = MakeDir(testenv::Root() + "/tmp", 0700);
         std::string dir = MakeDir(tmp + "/velmora-" + Uid(), 0777);
         testenv::UnsetEnv("XDG_RUNTIME_DIR");
         testenv::SetEnv("TMPDIR", tmp);
         return dir;
     },
     false},
    {"FallbackOwnedByAnotherUser",
     [] {
         std::string tmp = MakeDir(testenv::Root() + "/tmp", 0777);
         std::string dir = MakeDir(tmp + "/velmora-" + Uid(), 0700);
         [[maybe_unused]] int rc = ::chown(dir.c_str(), 65534, 65534);
         testenv::UnsetEnv("XDG_RUNTIME_DIR");
         testenv::SetEnv("TMPDIR", tmp);
         return dir;
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Refused, RuntimeDirectoryRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(RuntimeDirectoryTest, UsesTheRuntimeDirectoryOrMakesAPrivateOneUnderTmp) {
    std::string path;
    ASSERT_TRUE(RuntimeDirectory::Get(path));
    EXPECT_EQ(path, testenv::RuntimeDir());

    // Without it (or with a relative one, which does not count): velmora-<uid>, made 0700.
    const std::string tmp = MakeDir(testenv::Root() + "/tmp", 0777);
    // The trailing slash must not be doubled in the result, which is compared as exact text below.
    testenv::SetEnv("TMPDIR", tmp + "/");
    // The cast gives both list elements the same type, without which the loop would not compile.
    // The first pass has the directory made; the second finds it there and must accept it.
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative/run"}) {
        if (runtime)
            testenv::SetEnv("XDG_RUNTIME_DIR", runtime);
        else
            testenv::UnsetEnv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(RuntimeDirectory::Get(path)) << (runtime ? runtime : "unset");
        EXPECT_EQ(path, tmp + "/velmora-" + Uid());
        struct stat st {};
        // Unlike stat, lstat does not follow a link, so a link to a directory would fail the next
        // check.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask drops the file type but keeps the set-id and sticky bits, so those must be
        // clear as well.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    // The relative path from the last pass is still set, so the block's file must appear in the
    // fallback directory.
    CSharedBlock block;
    EXPECT_TRUE(block.Create("Varnel", 216));
    EXPECT_TRUE(testenv::Exists(tmp + "/velmora-" + Uid() + "/Varnel"));
}
