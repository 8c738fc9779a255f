// velmora-host run by a person with --help: the usage, and nothing of the host's work (no
// shared record, no velmora started, no message read).
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

class HostUsage : public ::testing::TestWithParam<std::string> {};

TEST_P(HostUsage, PrintsTheUsageAndEndsBeforeAnythingStarts) {
    // Standard input stays open: a host that went on to its loop would wait on it.
    ChildProcess host(HOST_BINARY, {GetParam()}, {}, ChildProcess::PipedInput);
    std::string out;
    while (auto line = host.ReadLine(5s))
        out += *line + "\n";
    const auto status = host.WaitExit(5s);
    ASSERT_TRUE(status) << "velmora-host did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << host.StandardError();
    for (const char* text : {"usage: velmora-host [--help]", "native-messaging", "Chromium",
                             "Firefox ESR", "打开IE时启动Velmora", "Varnel", "registry.reg"})
        EXPECT_NE(out.find(text), std::string::npos) << "no \"" << text << "\" in:\n" << out;
    EXPECT_EQ(host.StandardError(), "");
    EXPECT_FALSE(std::filesystem::exists(testenv::RuntimeDir() + "/Varnel"));
}

INSTANTIATE_TEST_SUITE_P(Options, HostUsage, ::testing::Values("--help", "-h"),
                         [](const auto& info) { return info.index == 0 ? "Long" : "Short"; });

} // namespace
