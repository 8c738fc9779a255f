// Named sections and mutexes as files in the runtime directory, seen from several processes.
#include "channel/CSharedBlock.h"
#include "platform/Kernel.h"
#include "platform/SessionEnd.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <ostream>
#include <poll.h>
#include <sched.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks the Win32-style calls for shared memory, mutexes and module names, and the CSharedBlock
// class built on them, against real files and real child processes. Tests fork children through
// ForkChild and read their verdicts from the exit code by WaitChild, while Pipe objects order the
// steps between parent and child. A child opens an object by its name, so what the processes share
// is the file and not a handle. Table-driven cases plant a hostile or stuck state first and then
// check both the result and what was left on disk. SessionEnd is state of the whole process and is
// reset after the cases that use it.
std::string RunPath(const std::string& name) {
    return testenv::RuntimeDir() + "/" + name;
}

// Runs `body` in a forked child, which ends with its return value and nothing else: no
// test framework, no destructors of the parent's objects.
pid_t ForkChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    // _exit skips the exit handlers and the flush of stdio buffers, so output the parent had
    // buffered before the fork is not printed a second time.
    if (pid == 0)
        ::_exit(body());
    return pid;
}

// Folds the wait status into one number: the exit code, or 128 plus the signal, so a child ended
// by signal 9 gives 137 and cannot pass for one of the small codes the bodies return. A failed
// wait gives -1.
int WaitChild(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A one-way pipe for "ready"/"go" signals between the test and its children.
struct Pipe {
    // On failure both ends are -1, which the close methods skip. After a fork each process has its
    // own copy of both ends, and a reader sees the end of the stream only when the last copy of
    // the write end is closed.
    Pipe() {
        if (::pipe2(fds, O_CLOEXEC) != 0)
            fds[0] = fds[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (fds[0] >= 0)
            ::close(fds[0]);
        // Marks the end as closed, so the destructor does not close the same number again after it
        // may have been given to another file.
        fds[0] = -1;
    }
    void CloseWrite() {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
    bool Signal() { return ::write(fds[1], "x", 1) == 1; }
    // True when a byte came (or the writer closed the pipe) within `ms`.
    bool Await(int ms = 10000) {
        pollfd p{fds[0], POLLIN, 0};
        // poll reports a hang-up even though only POLLIN is asked for, so a closed writer ends the
        // wait as well. A timeout gives 0 and an error gives -1, and both count as no signal.
        if (::poll(&p, 1, ms) != 1)
            return false;
        char c;
        // A result of 0 is the end of the stream and counts as a signal too. Otherwise one byte is
        // consumed, so one Signal answers one Await.
        return ::read(fds[0], &c, 1) >= 0;
    }
    int fds[2];
};

// Outcome of a zero-time wait on "VarnelMutex" made by another process.
enum Probe { ProbeAcquired = 0, ProbeTimedOut = 1, ProbeAbandoned = 2, ProbeFailed = 3 };

// Asks from a new process because the mutex is recursive: a wait by the thread that owns it would
// succeed and prove nothing. The child's exit code carries the Probe value back; a crashed child
// gives 128 or more and matches none of them.
int ProbeFromOtherProcess() {
    return WaitChild(ForkChild([] {
        HANDLE h = CreateMutexA(nullptr, FALSE, "VarnelMutex");
        if (!h)
            return static_cast<int>(ProbeFailed);
        DWORD r = WaitForSingleObject(h, 0);
        // An abandoned mutex is owned after the wait just like an acquired one, so both are given
        // back. A probe that sees the abandoned state therefore also uses it up.
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
            ReleaseMutex(h);
        return static_cast<int>(r == WAIT_OBJECT_0    ? ProbeAcquired
                                : r == WAIT_TIMEOUT   ? ProbeTimedOut
                                : r == WAIT_ABANDONED ? ProbeAbandoned
                                                      : ProbeFailed);
    }));
}

// Uses lstat, so a link reports its own mode and not that of its target. The mask drops the file
// type bits, and a path that does not exist gives 0 because the struct starts zeroed.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    // With an error code the iterator does not throw for a directory that cannot be opened; the
    // set is then empty.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// The umask belongs to the whole process, so it is put back on every way out of the scope,
// including the early return of a failed ASSERT.
struct UmaskGuard {
    explicit UmaskGuard(mode_t mask) : old(::umask(mask)) {}
    ~UmaskGuard() { ::umask(old); }
    mode_t old;
};

} // namespace

TEST(KernelSectionTest, CreatedOnceThenOpenedUnchanged) {
    UmaskGuard umask(0); // the mode must not depend on the caller's umask
    ASSERT_EQ(CreateMutexA(nullptr, FALSE, ""), nullptr); // leaves an error behind
    HANDLE created =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 216, "Varnel");
    ASSERT_NE(created, nullptr);
    // A successful creation has to clear the error left by the refused call above, since callers
    // tell creating from opening by this value alone.
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(ModeOf(RunPath("Varnel")), 0600u);
    EXPECT_EQ(fs::file_size(RunPath("Varnel")), 216u);
    auto* view =
        static_cast<unsigned char*>(MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 216));
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 216; ++i)
        EXPECT_EQ(view[i], 0) << "at " << i;
    // Writes 1 to 216, all of which fit in a byte and none of which is zero, so a section cleared
    // by a later open would show at every position.
    for (int i = 0; i < 216; ++i)
        view[i] = static_cast<unsigned char>(i + 1);

    // Asked for less, the same, or more: the existing section keeps its size and content.
    for (DWORD size : {100u, 216u, 4096u}) {
        HANDLE opened =
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, "Varnel");
        ASSERT_NE(opened, nullptr) << size;
        // This error comes together with a valid handle: it says that the section was opened and
        // not made, and is no failure.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << size;
        EXPECT_EQ(fs::file_size(RunPath("Varnel")), 216u) << size;
        auto* other =
            static_cast<unsigned char*>(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 216));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(std::memcmp(view, other, 216), 0) << size;
        other[7] = 0xEE; // both views are the same memory
        EXPECT_EQ(view[7], 0xEE);
        // Puts back the pattern's own value, 7 + 1, so the next size starts from the same content.
        view[7] = 8;
        EXPECT_TRUE(UnmapViewOfFile(other));
        EXPECT_TRUE(CloseHandle(opened));
    }
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(created));
    // Nothing but the object itself is left in the directory.
    EXPECT_EQ(Entries(testenv::RuntimeDir()), std::set<std::string>{"Varnel"});
}

TEST(KernelSectionTest, NeverMapsPastTheEndOfTheSection) {
    ASSERT_TRUE(testenv::WriteFile(RunPath("Varnel"), std::string(100, 'q')));
    ::chmod(RunPath("Varnel").c_str(), 0600);
    // Opening succeeds although 216 bytes are asked of a 100-byte file, because an existing
    // section keeps its size. The shortage is caught when a view is mapped.
    HANDLE section =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 216, "Varnel");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 216), nullptr);
    EXPECT_EQ(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 4096, 1),
              nullptr);                                                 // offset past the end
    void* whole = MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0); // 0 = all of it
    ASSERT_NE(whole, nullptr);
    // Index 99 is the last byte of the 100, so the view made with length 0 reaches the true end.
    EXPECT_EQ(static_cast<char*>(whole)[99], 'q');
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_TRUE(CloseHandle(section));

    CSharedBlock block;
    // CSharedBlock needs the full 216 bytes, so the refused view makes Create fail as a whole. The
    // content check below shows that it did not stretch or clear the file to make it fit.
    EXPECT_FALSE(block.Create("Varnel", 216));
    EXPECT_EQ(block.GetView(), nullptr);
    EXPECT_EQ(testenv::ReadFile(RunPath("Varnel")), std::string(100, 'q'));
}

TEST(KernelHandleTest, RefusesBadHandlesNamesAndViews) {
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);

    HANDLE section =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 216, "Varnel");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(WaitForSingleObject(section, 0), WAIT_FAILED); // not a mutex
    EXPECT_FALSE(ReleaseMutex(section));
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "VarnelMutex");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(MapViewOfFile(mutex, FILE_MAP_ALL_ACCESS, 0, 0, 64), nullptr); // not a section
    EXPECT_FALSE(ReleaseMutex(mutex));                                       // not owned
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    // An ordinary address that did not come from MapViewOfFile has to be refused and not passed on
    // for unmapping.
    int local = 0;
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_TRUE(CloseHandle(section));
    EXPECT_FALSE(CloseHandle(section)); // a closed handle is refused, not freed twice
    EXPECT_TRUE(CloseHandle(mutex));

    // The root is compared as well as the runtime directory, since a name such as "../Escape"
    // would put its file one level above the latter.
    const std::set<std::string> before = Entries(testenv::Root());
    for (const char* name : {"", ".", "..", "../Escape", "a/b", "/abs"}) {
        EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 216, name),
                  nullptr)
            << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << name;
        EXPECT_EQ(CreateMutexA(nullptr, FALSE, name), nullptr) << name;
    }
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, nullptr), nullptr);
    // The name is valid here, so it is the request for initial ownership that is refused.
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "OwnedMutex"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "Zero"),
              nullptr);
    EXPECT_EQ(Entries(testenv::Root()), before);
    // Both handles are closed by now and the files are still there: closing a handle does not
    // remove the named object. "OwnedMutex" and "Zero" are absent, so the refused calls made
    // nothing.
    EXPECT_EQ(Entries(testenv::RuntimeDir()), (std::set<std::string>{"Varnel", "VarnelMutex"}));
}

// What lies under an object's name before CSharedBlock::Create runs.
namespace {

struct PlantedFileCase {
    const char* name;
    // Runs inside the test and not when the table is built, so its paths are worked out for the
    // runtime directory in use at that moment.
    std::function<void()> plant;
    const char* plantedName; // must be left exactly as planted
    bool needsRoot;
};

// Rows are named in test output by their name alone.
void PrintTo(const PlantedFileCase& row, std::ostream* os) {
    *os << row.name;
}

class KernelPlantedFileTest : public ::testing::TestWithParam<PlantedFileCase> {};

TEST_P(KernelPlantedFileTest, CreateFailsAndLeavesItAlone) {
    const PlantedFileCase& row = GetParam();
    // Giving a file to another user needs privilege. Without it the planted file would stay the
    // caller's own and the case would test nothing.
    if (row.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    row.plant();
    const std::string planted = RunPath(row.plantedName);
    // lstat records the planted entry itself. With stat, a link would be compared through its
    // target, and a dangling one would fail here.
    struct stat before {};
    ASSERT_EQ(::lstat(planted.c_str(), &before), 0);
    const std::string target = testenv::Root() + "/target";
    const bool targetExisted = testenv::Exists(target);
    const std::string targetContent = testenv::ReadFile(target);

    CSharedBlock block;
    EXPECT_FALSE(block.Create("Varnel", 216));
    EXPECT_EQ(block.GetView(), nullptr);

    struct stat after {};
    ASSERT_EQ(::lstat(planted.c_str(), &after), 0);
    // The same inode number shows that the entry was not removed and made anew under the same
    // name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(testenv::Exists(target), targetExisted); // a dangling link is not followed
    EXPECT_EQ(testenv::ReadFile(target), targetContent);
    if (std::string(row.plantedName) == "VarnelMutex") { // the mutex comes first: no section made
        EXPECT_FALSE(testenv::Exists(RunPath("Varnel")));
    }
}

// The chmod after the write makes the mode 0600 whatever the umask is. That is the mode the layer
// gives its own sections, so a case is refused for its intended defect and not for its
// permissions.
void PlantFile(const std::string& path, std::size_t size) {
    testenv::WriteFile(path, std::string(size, '\0'));
    ::chmod(path.c_str(), 0600);
}

void PlantValidMutexElsewhere() {
    // A real mutex made by the layer in another runtime directory, then linked to.
    const std::string other = testenv::Root() + "/otherrun";
    ::mkdir(other.c_str(), 0700);
    // The layer is pointed at the second directory just for this one creation. The variable has to
    // be set back before the test goes on, or the object under test would be looked for in the
    // wrong place.
    testenv::SetEnv("XDG_RUNTIME_DIR", other);
    HANDLE h = CreateMutexA(nullptr, FALSE, "VarnelMutex");
    CloseHandle(h);
    testenv::SetEnv("XDG_RUNTIME_DIR", testenv::Root() + "/run");
    ::rename((other + "/VarnelMutex").c_str(), (testenv::Root() + "/target").c_str());
}

// Each row has one thing wrong with it, such as 215 bytes where 216 are asked for. Rows that plant
// "VarnelMutex" also make the test check that no section was created.
const PlantedFileCase kPlantedFiles[] = {
    {"SectionIsSymlink",
     [] {
         // The target has the right size and mode, so it would be accepted if the link were
         // followed; only the link itself is left as a reason to refuse.
         PlantFile(testenv::Root() + "/target", 216);
         EXPECT_EQ(::symlink((testenv::Root() + "/target").c_str(), RunPath("Varnel").c_str()), 0);
     },
     "Varnel", false},
    {"SectionIsDanglingSymlink",
     [] {
         // No target is made, so an open that follows the link and creates what is missing would
         // leave a new file there, which the test looks for.
         EXPECT_EQ(::symlink((testenv::Root() + "/target").c_str(), RunPath("Varnel").c_str()), 0);
     },
     "Varnel", false},
    {"SectionIsDirectory", [] { ::mkdir(RunPath("Varnel").c_str(), 0700); }, "Varnel", false},
    {"SectionIsFifo", [] { ::mkfifo(RunPath("Varnel").c_str(), 0600); }, "Varnel", false},
    {"SectionTooSmall", [] { PlantFile(RunPath("Varnel"), 215); }, "Varnel", false},
    {"SectionOwnedByAnotherUser",
     [] {
         PlantFile(RunPath("Varnel"), 216);
         // The result is not checked here: if the change of owner failed, Create would succeed and
         // the test would report that.
         [[maybe_unused]] int rc = ::chown(RunPath("Varnel").c_str(), 65534, 65534);
     },
     "Varnel", true},
    {"MutexIsSymlink",
     [] {
         PlantValidMutexElsewhere();
         EXPECT_EQ(::symlink((testenv::Root() + "/target").c_str(), RunPath("VarnelMutex").c_str()),
                   0);
     },
     "VarnelMutex", false},
    {"MutexIsDirectory", [] { ::mkdir(RunPath("VarnelMutex").c_str(), 0700); }, "VarnelMutex",
     false},
    {"MutexTooSmall", [] { PlantFile(RunPath("VarnelMutex"), 40); }, "VarnelMutex", false},
    {"MutexOfAnotherSize", [] { PlantFile(RunPath("VarnelMutex"), 216); }, "VarnelMutex", false},
    {"MutexNeverInitialised", [] { PlantFile(RunPath("VarnelMutex"), 64); }, "VarnelMutex", false},
    {"MutexOwnedByAnotherUser",
     [] {
         // The mutex is made by the layer itself, so its size and content are right and the owner
         // is the one thing that differs.
         CloseHandle(CreateMutexA(nullptr, FALSE, "VarnelMutex"));
         [[maybe_unused]] int rc = ::chown(RunPath("VarnelMutex").c_str(), 65534, 65534);
     },
     "VarnelMutex", true},
};

// The row name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Planted, KernelPlantedFileTest, ::testing::ValuesIn(kPlantedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(KernelMutexTest, ProcessesCreatingItTogetherShareOneWorkingMutex) {
    constexpr int Children = 3;
    constexpr int Increments = 200;
    // Each round uses fresh names, so the creation itself is raced five times and not just the
    // locking of an existing mutex.
    for (int round = 0; round < 5; ++round) {
        const std::string mutexName = "RaceMutex" + std::to_string(round);
        const std::string sectionName = "RaceCounter" + std::to_string(round);
        // Used by closing and not by Signal: a byte would be taken by one reader, while the end of
        // the stream is seen by all three children.
        Pipe go;
        std::vector<pid_t> children;
        for (int c = 0; c < Children; ++c) {
            children.push_back(ForkChild([&] {
                // Without this the child would keep the pipe open for itself, and its Await would
                // run into the timeout instead of seeing the end of the stream.
                go.CloseWrite();
                go.Await();
                HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName.c_str());
                if (!mutex)
                    return 10;
                // Has to be read before the next kernel call, since CreateFileMappingA sets the
                // last error too.
                const bool created = GetLastError() != static_cast<DWORD>(ERROR_ALREADY_EXISTS);
                HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                                    0, 64, sectionName.c_str());
                auto* counter = section ? static_cast<volatile int*>(
                                              MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 64))
                                        : nullptr;
                if (!counter)
                    return 11;
                for (int i = 0; i < Increments; ++i) {
                    if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
                        return 12;
                    // Reading, yielding and then writing widens the window in which another child
                    // could slip in. Two children that both read 5 would both write 6, and the
                    // total would fall short.
                    int value = *counter; // a lost update shows any lapse of mutual exclusion
                    ::sched_yield();
                    *counter = value + 1;
                    if (!ReleaseMutex(mutex))
                        return 13;
                }
                // 0 means creator and 1 means opener, while 10 to 13 name the step that failed.
                return created ? 0 : 1;
            }));
        }
        go.CloseRead();
        go.CloseWrite(); // every child wakes at once
        int creators = 0;
        for (pid_t pid : children) {
            int rc = WaitChild(pid);
            ASSERT_TRUE(rc == 0 || rc == 1) << "round " << round << " child failed with " << rc;
            creators += rc == 0;
        }
        // Two creators would mean that two children each believed in a mutex of their own; none
        // would mean that the existing-object error was reported to all of them.
        EXPECT_EQ(creators, 1) << "round " << round;

        // The section outlives the children because it is a file. All of them have been waited
        // for, so the counter is final, 3 * 200 = 600, and is read without the mutex.
        HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64,
                                            sectionName.c_str());
        ASSERT_NE(section, nullptr);
        auto* counter = static_cast<int*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 64));
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(*counter, Children * Increments) << "round " << round;
        UnmapViewOfFile(counter);
        CloseHandle(section);
    }
    // No temporary file of a losing creator is left behind.
    for (const std::string& name : Entries(testenv::RuntimeDir()))
        EXPECT_TRUE(name.rfind("RaceMutex", 0) == 0 || name.rfind("RaceCounter", 0) == 0) << name;
}

TEST(KernelMutexTest, RecursiveForItsOwnerAndTimedForOthers) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "VarnelMutex");
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    // The owner gets it again even with no time to wait, and the count is now 2. It takes two
    // releases to free it, which the two probes below confirm.
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(ProbeFromOtherProcess(), ProbeTimedOut); // still held once
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(ProbeFromOtherProcess(), ProbeAcquired);

    // A finite wait gives up while another process holds it, and succeeds once it lets go.
    Pipe locked, release;
    // `locked` runs from child to parent and `release` the other way. The parent must not test its
    // wait before the child has reported that it owns the mutex.
    pid_t holder = ForkChild([&] {
        HANDLE h = CreateMutexA(nullptr, FALSE, "VarnelMutex");
        if (!h || WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0)
            return 1;
        locked.Signal();
        release.Await();
        return ReleaseMutex(h) ? 0 : 2;
    });
    ASSERT_TRUE(locked.Await());
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
    release.Signal();
    // The long limit is just a ceiling: the wait returns as soon as the holder lets go.
    EXPECT_EQ(WaitForSingleObject(mutex, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitChild(holder), 0);
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(KernelMutexTest, AnOwnerThatDiesLeavesItAbandonedToTheNextCaller) {
    CSharedBlock block;
    ASSERT_TRUE(block.Create("Varnel", 216));
    pid_t dead = ForkChild([] {
        HANDLE h = CreateMutexA(nullptr, FALSE, "VarnelMutex");
        if (!h || WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0)
            return 1;
        ::_exit(0); // dies holding it
    });
    // Waiting for the child first makes sure that the owner is dead before Lock is tried.
    ASSERT_EQ(WaitChild(dead), 0);

    EXPECT_FALSE(block.Lock(INFINITE));                // abandoned: not a normal handover...
    EXPECT_EQ(ProbeFromOtherProcess(), ProbeTimedOut); // ...but the caller owns it now
    // Needed although Lock returned false, because the caller owns the mutex after an abandoned
    // wait. Without it the next probe would time out.
    block.Unlock();
    EXPECT_EQ(ProbeFromOtherProcess(), ProbeAcquired);
    EXPECT_TRUE(block.Lock(INFINITE)); // and from now on it is an ordinary mutex again
    block.Unlock();

    // The same seen through the kernel call: WAIT_ABANDONED, once.
    ASSERT_EQ(WaitChild(ForkChild([] {
                  HANDLE h = CreateMutexA(nullptr, FALSE, "VarnelMutex");
                  if (!h || WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0)
                      return 1;
                  ::_exit(0);
              })),
              0);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "VarnelMutex");
    ASSERT_NE(mutex, nullptr);
    // A limit of one second turns a missed abandonment into a failed check and not into a test
    // that hangs.
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(KernelModuleTest, ReportsTheExecutableAndTruncatesLikeWindows) {
    std::error_code ec;
    const std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
    ASSERT_FALSE(exe.empty());
    char buffer[4096];
    // The result is the length without the terminating zero.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), exe.size());
    EXPECT_EQ(std::string(buffer), exe);

    char small[6];
    // Filling with a non-zero byte means that the zero ending the truncated text has to be written
    // by the call itself.
    std::memset(small, 'X', sizeof small);
    ASSERT_EQ(CreateMutexA(nullptr, FALSE, ""), nullptr); // leaves another error behind
    // Truncation is reported by returning the full buffer size. For "/tmp/test" and 6 bytes the
    // buffer holds "/tmp/" and a zero, and the result is 6, not 5.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small), exe.substr(0, sizeof small - 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    char exact[4096];
    const DWORD fits = static_cast<DWORD>(exe.size()); // no room for the zero: still truncated
    EXPECT_EQ(GetModuleFileNameA(nullptr, exact, fits), fits);
    EXPECT_EQ(std::string(exact), exe.substr(0, fits - 1));
}

// An infinite wait is made in short slices: it still ends as the mutex's state says, and it
// gives up once the session's end is noted, so that no peer can keep the process from ending.
struct SlicedWaitRow {
    const char* name;
    // What keeps the mutex from being free: nothing, a live holder, a holder that dies
    // during the wait, or a lock word naming a thread that never existed.
    enum { Free, Holder, DyingHolder, GhostOwner } blocker;
    bool sessionEnds;
    DWORD expected;
};

void PrintTo(const SlicedWaitRow& row, std::ostream* out) {
    *out << row.name;
}

// Rows that end in WAIT_FAILED need the session's end to get out. The free mutex is still taken
// after that end, so a wait must try the lock before it gives up.
const SlicedWaitRow kSlicedWaits[] = {
    {"HeldForEverUntilTheSessionEnds", SlicedWaitRow::Holder, true, WAIT_FAILED},
    {"GhostOwnerUntilTheSessionEnds", SlicedWaitRow::GhostOwner, true, WAIT_FAILED},
    {"FreeMutexIsStillTakenAfterTheSessionEnded", SlicedWaitRow::Free, true, WAIT_OBJECT_0},
    {"OwnerDyingDuringTheWaitLeavesItAbandoned", SlicedWaitRow::DyingHolder, false, WAIT_ABANDONED},
};

class KernelSlicedWaitTest : public ::testing::TestWithParam<SlicedWaitRow> {
protected:
    // The note stays set for the whole process, so without the reset a later infinite wait on a
    // held mutex would give up at once.
    void TearDown() override { SessionEnd::ResetForTesting(); }
};

TEST_P(KernelSlicedWaitTest, InfiniteWaitEndsAsTheMutexOrTheSessionSays) {
    const SlicedWaitRow& row = GetParam();
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "VarnelMutex");
    ASSERT_NE(mutex, nullptr);
    Pipe locked, release;
    pid_t holder = -1;
    if (row.blocker == SlicedWaitRow::Holder || row.blocker == SlicedWaitRow::DyingHolder) {
        const bool dies = row.blocker == SlicedWaitRow::DyingHolder;
        holder = ForkChild([&] {
            HANDLE h = CreateMutexA(nullptr, FALSE, "VarnelMutex");
            if (!h || WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0)
                return 1;
            locked.Signal();
            if (dies) {
                // Gives the parent time to enter its wait, so that the owner dies during it and
                // not before.
                Sleep(200);
                ::_exit(0); // holding it
            }
            // Longer than the default limit, so the holder keeps the mutex well past the moment
            // when the session's end is noted.
            release.Await(30000);
            return ReleaseMutex(h) ? 0 : 2;
        });
        ASSERT_TRUE(locked.Await());
    } else if (row.blocker == SlicedWaitRow::GhostOwner) {
        // This is 4194309, just past the 4194304 at which Linux caps thread ids. No such thread
        // can exit and release the mutex or mark it abandoned.
        const std::uint32_t ghost = (1u << 22) + 5; // above every thread id
        const int fd = ::open(RunPath("VarnelMutex").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Overwrites the lock word, the first four bytes of the file, in place. The file is opened
        // without truncation, so the rest of the mutex stays valid.
        ASSERT_EQ(::pwrite(fd, &ghost, sizeof ghost, 0), static_cast<ssize_t>(sizeof ghost));
        ::close(fd);
    }

    std::thread noter;
    if (row.sessionEnds) {
        // With a free mutex the end is noted before the wait starts. In the other rows a second
        // thread has to note it, since this one is blocked by then.
        if (row.blocker == SlicedWaitRow::Free)
            SessionEnd::Note();
        else
            noter = std::thread([] {
                Sleep(200);
                SessionEnd::Note();
            });
    }
    const DWORD result = WaitForSingleObject(mutex, INFINITE);
    // Saved at once, before the join and the checks can make other calls that might change it.
    const DWORD error = GetLastError();
    // Destroying a thread that is still joinable ends the process, so it is joined before the
    // checks.
    if (noter.joinable())
        noter.join();
    EXPECT_EQ(result, row.expected);
    // A failed wait gives no ownership, so there is nothing to release. The abandoned case does
    // own the mutex and releases it like a normal one.
    if (row.expected == WAIT_FAILED)
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHUTDOWN_IN_PROGRESS));
    else
        EXPECT_TRUE(ReleaseMutex(mutex));
    if (holder > 0) {
        // A holder that has already died reads nothing, but this process still has the read end
        // open, so the write is simply buffered and raises no SIGPIPE.
        release.Signal();
        EXPECT_EQ(WaitChild(holder), 0);
    }
    EXPECT_TRUE(CloseHandle(mutex));
}

INSTANTIATE_TEST_SUITE_P(Waits, KernelSlicedWaitTest, ::testing::ValuesIn(kSlicedWaits),
                         [](const auto& info) { return std::string(info.param.name); });
