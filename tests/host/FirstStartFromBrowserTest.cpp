// A new user's first start through the browser: the installed host, started by the browser
// with nothing registered, starts Velmora as the menu entry does, so that the data folder is
// registered and the first popup's report lands in Log.txt. The real binaries, laid out as an
// install lays them out, in the test's own folders.
#include "HostProcess.h"

#include "platform/WindowTitleLock.h"
#include "settings/InstallPath.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <sys/types.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FirstStartFromBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        m_prefix = testenv::Root() + "/prefix";
        Place(VELMORA_BINARY, "bin/velmora");
        Place(SETUP_BINARY, "bin/velmora-setup");
        Place(HOST_BINARY, "libexec/velmora/velmora-host");
        testenv::UnsetEnv("VELMORA_SETUP_PROGRAM");
        testenv::SetEnv("QT_QPA_PLATFORM", "offscreen");
    }

    // Whatever happened, the Velmora the host started is ended: it runs in a session of its
    // own and outlives the host.
    void TearDown() override {
        if (const pid_t pid = VelmoraPid(); pid > 0) {
            ::kill(pid, SIGTERM);
            WaitFor([&] { return !WindowTitleLock::IsTaken("Velmora"); }, 10s);
        }
    }

    // A hard link when the file system allows, else a copy: either way the process sees its
    // path in the install.
    void Place(const std::string& from, const std::string& to) {
        const std::string path = m_prefix + "/" + to;
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        fs::create_hard_link(from, path, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(from, path, ec);
        }
        ASSERT_FALSE(ec) << from << ": " << ec.message();
    }

    // The process running this install's velmora, found by its program's path, which only
    // this test uses.
    pid_t VelmoraPid() const {
        const std::string program = m_prefix + "/bin/velmora";
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code linkError;
            if (fs::read_symlink(entry.path() / "exe", linkError).string() == program)
                return static_cast<pid_t>(std::stol(name));
        }
        return -1;
    }

    std::string m_prefix;
};

TEST_F(FirstStartFromBrowser, RegistersTheDataFolderAndKeepsTheFirstReport) {
    std::string registered;
    ASSERT_FALSE(InstallPath::Stored(registered)) << registered;

    HostProcess host(m_prefix + "/libexec/velmora/velmora-host");
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(WaitFor([] { return WindowTitleLock::IsTaken("Velmora"); }, 10s))
        << host.StandardError();
    EXPECT_GT(VelmoraPid(), 0) << "not this install's velmora";

    const std::string url = "http://ads.example/first-popup";
    ASSERT_TRUE(host.Send(nlohmann::json{{"type", "report"}, {"url", url}}.dump()));
    const std::string data = testenv::DataDir() + "/velmora";
    EXPECT_TRUE(WaitFor(
        [&] { return testenv::ReadFile(data + "/Log.txt").find(url) != std::string::npos; }, 10s))
        << "Log.txt: " << testenv::ReadFile(data + "/Log.txt") << host.StandardError();
    ASSERT_TRUE(InstallPath::Stored(registered));
    EXPECT_EQ(registered, data);
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
    // The settings were loaded from the registered folder: the default start with the
    // session wrote its entry.
    EXPECT_TRUE(WaitFor(
        [] { return testenv::Exists(testenv::ConfigDir() + "/autostart/velmora.desktop"); }, 5s));
}

} // namespace
