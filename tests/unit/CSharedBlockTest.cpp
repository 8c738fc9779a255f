// CSharedBlock and SharedLock over the real kernel objects of the layer.
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "channel/SharedLock.h"
#include "platform/Kernel.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A named object shows up as a file of that name in the runtime directory, which lets the tests
// below look for a mapping or a mutex by its path.
std::string RunPath(const std::string& name) {
    return testenv::RuntimeDir() + "/" + name;
}

// True when another process can take "VarnelMutex" at once.
bool FreeForOthers() {
    // The question is put from a child process because the owner may take the mutex again, so a
    // try from this process would succeed even while a guard holds it.
    pid_t pid = ::fork();
    if (pid == 0) {
        HANDLE h = CreateMutexA(nullptr, FALSE, "VarnelMutex");
        // A timeout of 0 makes this a single try. Only WAIT_OBJECT_0 counts as free; a timeout or
        // an abandoned mutex is reported as not free.
        DWORD r = h ? WaitForSingleObject(h, 0) : WAIT_FAILED;
        ::_exit(r == WAIT_OBJECT_0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that died from a signal also counts as "not free".
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether this process still has the file at `path` mapped. Matched by inode: a file made
// under a temporary name and linked into place is listed under that first name.
bool Mapped(const std::string& path) {
    struct stat st {};
    // A file that no longer exists under `path` has no inode to compare and counts as not mapped.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device;
        unsigned long long inode = 0;
        // A maps line begins with range, permissions, offset, device and inode, and an anonymous
        // mapping has inode 0. The path that follows is left unread.
        if (fields >> range >> perms >> offset >> device >> inode && inode == st.st_ino)
            return true;
    }
    return false;
}

} // namespace

TEST(CSharedBlockTest, TwoBlocksShareOneRecordAndLetGoOfIt) {
    {
        CSharedBlock a;
        EXPECT_EQ(a.GetView(), nullptr);
        ASSERT_TRUE(a.Create("Varnel", sizeof(ControlBlock)));
        CSharedBlock b;
        // The second Create finds the record made by the first, so both views must show the same
        // bytes.
        ASSERT_TRUE(b.Create("Varnel", sizeof(ControlBlock)));
        ASSERT_NE(a.GetView(), nullptr);
        ASSERT_NE(b.GetView(), nullptr);

        ControlBlock block{};
        std::strcpy(block.reportText, "http://ad.example/");
        block.hotkeyIndex = 2;
        {
            // This guard ends before the one on b begins, so b takes a mutex that has been let go
            // instead of nesting.
            SharedLock lock(a);
            std::memcpy(a.GetView(), &block, sizeof block);
        }
        SharedLock lock(b);
        EXPECT_EQ(std::memcmp(b.GetView(), &block, sizeof block), 0);
        // These two checks show that Mapped can find the files while the blocks live, which gives
        // the EXPECT_FALSE checks after the scope their meaning.
        EXPECT_TRUE(Mapped(RunPath("Varnel")));
        EXPECT_TRUE(Mapped(RunPath("VarnelMutex")));
    }
    // Destruction unmaps the view and lets go of the mutex, even after use.
    EXPECT_FALSE(Mapped(RunPath("Varnel")));
    EXPECT_FALSE(Mapped(RunPath("VarnelMutex")));
    EXPECT_TRUE(FreeForOthers());
}

TEST(CSharedBlockTest, OpensAnExistingRecordWithoutTouchingIt) {
    // Non-zero bytes stand at the start and at offsets 212 and 213, so a Create that cleared the
    // existing record would change what is compared.
    std::string record(216, '\0');
    std::memcpy(record.data(), "left over", 9);
    record[212] = 1;
    record[213] = 'p';
    ASSERT_TRUE(testenv::WriteFile(RunPath("Varnel"), record));
    ::chmod(RunPath("Varnel").c_str(), 0600);

    CSharedBlock block;
    ASSERT_TRUE(block.Create("Varnel", 216));
    EXPECT_EQ(std::memcmp(block.GetView(), record.data(), 216), 0);
    EXPECT_EQ(testenv::ReadFile(RunPath("Varnel")), record);
}

TEST(CSharedBlockTest, NameLengthIsLimitedBy256ByteBuffers) {
    const std::string longest(CSharedBlock::MaxNameLength, 'n');
    CSharedBlock fits;
    EXPECT_TRUE(fits.Create(longest.c_str(), 216));
    EXPECT_TRUE(testenv::Exists(RunPath(longest)));
    // The mutex name is five bytes longer than the block name, so it is the one that reaches the
    // limit first.
    EXPECT_TRUE(testenv::Exists(RunPath(longest + "Mutex")));

    const std::string tooLong(CSharedBlock::MaxNameLength + 1, 'm');
    CSharedBlock refused;
    EXPECT_FALSE(refused.Create(tooLong.c_str(), 216));
    EXPECT_EQ(refused.GetView(), nullptr);
    EXPECT_FALSE(testenv::Exists(RunPath(tooLong)));
    EXPECT_FALSE(refused.Create(nullptr, 216));
}

TEST(CSharedBlockTest, CreatingAgainStartsOver) {
    CSharedBlock block;
    ASSERT_TRUE(block.Create("First", 216));
    ASSERT_TRUE(block.Create("Varnel", 216));
    // The second Create on the same object has to drop both the view and the mutex of the first
    // name, not just the view.
    EXPECT_FALSE(Mapped(RunPath("First")));
    EXPECT_FALSE(Mapped(RunPath("FirstMutex")));
    EXPECT_TRUE(Mapped(RunPath("Varnel")));
}

TEST(SharedLockTest, ReleasesOnEveryPathAndNests) {
    CSharedBlock block;
    ASSERT_TRUE(block.Create("Varnel", 216));
    try {
        SharedLock outer(block);
        {
            SharedLock inner(block); // the owner may take it again
            EXPECT_FALSE(FreeForOthers());
        }
        // The inner guard gave back one level only; the mutex becomes free when the outer one is
        // released too.
        EXPECT_FALSE(FreeForOthers()); // still held by the outer guard
        throw std::runtime_error("leave by exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(FreeForOthers());
}

TEST(SharedLockTest, AGuardOverAFailedBlockDoesNothingHarmful) {
    ::chmod(testenv::RuntimeDir().c_str(), 0777);
    // With the runtime directory open to everyone, Create fails and leaves the block without view
    // or mutex. A guard over it must still construct and destruct, and a direct Lock reports
    // false.
    CSharedBlock block;
    ASSERT_FALSE(block.Create("Varnel", 216));
    { SharedLock lock(block); }
    EXPECT_EQ(block.GetView(), nullptr);
    EXPECT_FALSE(block.Lock(0));
}
