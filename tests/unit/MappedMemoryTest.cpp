// The record's view when another process cuts the file behind it short: each access fails
// and the process goes on; a bus error that is not one of these accesses still ends it.
#include "platform/MappedMemory.h"
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string RecordFile() {
    return testenv::RuntimeDir() + "/Varnel";
}

// Runs `body` in a forked child, so that a bus error ends the child and not the test run;
// the child's wait status. A child that hangs is ended by an alarm.
int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(10);
        ::_exit(body());
    }
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

std::string Describe(int status) {
    if (WIFSIGNALED(status))
        return std::string("ended by signal ") + ::strsignal(WTERMSIG(status));
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

struct AccessRow {
    const char* name;
    bool (*access)(CSharedBlock&);
};

void PrintTo(const AccessRow& row, std::ostream* os) {
    *os << row.name;
}

const AccessRow kAccesses[] = {
    {"ReadWholeRecord",
     [](CSharedBlock& block) {
         ControlBlock copy;
         return block.ReadView(0, &copy, sizeof copy);
     }},
    {"WriteSettings",
     [](CSharedBlock& block) {
         const char settings[16] = {1};
         return block.WriteView(offsetof(ControlBlock, disabled), settings, sizeof settings);
     }},
    {"ClearText", [](CSharedBlock& block) { return block.FillView(0, 0, ReportTextSize); }},
};

class RecordCutShort : public ::testing::TestWithParam<AccessRow> {};

TEST_P(RecordCutShort, AccessFailsAndWorksAgainOnceTheFileHasItsSize) {
    const int status = InChild([this] {
        CSharedBlock block;
        if (!block.Create("Varnel", sizeof(ControlBlock)))
            return 10;
        if (!GetParam().access(block))
            return 11; // fails on a whole file
        if (::truncate(RecordFile().c_str(), 0) != 0)
            return 12;
        if (GetParam().access(block))
            return 13; // claims success on bytes that are not there
        if (GetParam().access(block))
            return 14; // a second try after the first failure
        // The peer gives the file its size again: the same view reaches it.
        if (::truncate(RecordFile().c_str(), sizeof(ControlBlock)) != 0)
            return 15;
        return GetParam().access(block) ? 0 : 16;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
}

INSTANTIATE_TEST_SUITE_P(Accesses, RecordCutShort, ::testing::ValuesIn(kAccesses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordViewTest, AccessesMoveTheBytesAndStayInsideTheRecord) {
    CSharedBlock block;
    ASSERT_TRUE(block.Create("Varnel", sizeof(ControlBlock)));
    const char text[] = "http://a.example/";
    ASSERT_TRUE(block.WriteView(0, text, sizeof text));
    char back[sizeof text] = {};
    ASSERT_TRUE(block.ReadView(0, back, sizeof back));
    EXPECT_STREQ(back, text);
    ASSERT_TRUE(block.FillView(0, 0, ReportTextSize));
    EXPECT_EQ(static_cast<const char*>(block.GetView())[0], '\0');

    char byte = 0;
    EXPECT_TRUE(block.ReadView(sizeof(ControlBlock) - 1, &byte, 1));
    EXPECT_FALSE(block.ReadView(sizeof(ControlBlock), &byte, 1));
    EXPECT_FALSE(block.WriteView(sizeof(ControlBlock) - 1, text, 2));
    EXPECT_FALSE(block.FillView(1, 0, sizeof(ControlBlock)));
    EXPECT_FALSE(block.ReadView(static_cast<std::size_t>(-1), &byte, 2)) << "offset wraps";

    CSharedBlock unmapped;
    EXPECT_FALSE(unmapped.ReadView(0, &byte, 1));
    EXPECT_FALSE(unmapped.WriteView(0, &byte, 1));
    EXPECT_FALSE(unmapped.FillView(0, 0, 1));
}

TEST(MappedMemoryTest, CopiesOrdinaryMemory) {
    const char source[] = "abcdef";
    char target[sizeof source] = {};
    ASSERT_TRUE(MappedMemory::Copy(target, source, sizeof source));
    EXPECT_STREQ(target, "abcdef");
    ASSERT_TRUE(MappedMemory::Fill(target, 'z', 3));
    EXPECT_STREQ(target, "zzzdef");
    EXPECT_TRUE(MappedMemory::Copy(target, source, 0));
}

// The guard catches its own faults only: elsewhere a bus error ends the process as before.
// What ends a process on a bus error that no guarded copy caught: the default action, or, in
// a build with AddressSanitizer, its own handler (there before ours), which reports and aborts.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kForeignBusErrorEnd = SIGABRT;
#else
constexpr int kForeignBusErrorEnd = SIGBUS;
#endif

TEST(MappedMemoryTest, BusErrorOutsideAGuardedCopyStillEndsTheProcess) {
    // Every kind of access first: the handler is installed once for all of them, and a
    // second install would take our own handler for the one before it.
    const int raised = InChild([] {
        char byte = 0;
        MappedMemory::Copy(&byte, "x", 1);
        MappedMemory::Fill(&byte, 0, 1);
        ::raise(SIGBUS);
        return 0;
    });
    EXPECT_TRUE(WIFSIGNALED(raised) && WTERMSIG(raised) == kForeignBusErrorEnd) << Describe(raised);

    const int touched = InChild([] {
        CSharedBlock block;
        char byte = 0;
        if (!block.Create("Varnel", sizeof(ControlBlock)) || !block.FillView(0, 0, 1) ||
            !block.ReadView(0, &byte, 1) || ::truncate(RecordFile().c_str(), 0) != 0)
            return 10;
        if (block.FillView(0, 0, 1))
            return 11;
        static_cast<volatile char*>(block.GetView())[0] = 1; // unguarded
        return 0;
    });
    EXPECT_TRUE(WIFSIGNALED(touched) && WTERMSIG(touched) == kForeignBusErrorEnd)
        << Describe(touched);
}

// A handler that was there first still gets the bus errors that are not ours.
TEST(MappedMemoryTest, EarlierHandlerStillGetsForeignBusErrors) {
    const int status = InChild([] {
        static volatile sig_atomic_t seen = 0;
        struct sigaction earlier = {};
        earlier.sa_handler = [](int) { seen = 1; };
        ::sigemptyset(&earlier.sa_mask);
        if (::sigaction(SIGBUS, &earlier, nullptr) != 0)
            return 10;
        char byte = 0;
        if (!MappedMemory::Copy(&byte, "x", 1))
            return 11;
        ::raise(SIGBUS);
        return seen ? 0 : 12;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
}

} // namespace
