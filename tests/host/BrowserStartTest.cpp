// Starting Velmora with the browser: the stored setting as the control centre reads it,
// the decision, and which installer's tool starts it.
#include "BrowserStart.h"

#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One state of the installation and the number StoredSetting must give for it. Without a
// registered directory there is no place to look for option.ini.
struct SettingRow {
    std::string name;
    bool registered;                // an install directory is registered
    std::optional<std::string> ini; // option.ini, when there is one
    int setting;
};

// The answer is 1 whenever the setting cannot be found: no directory, no file, no key, or the key
// in another section. A key that is there with nothing after the equals sign counts as 0, and
// other numbers come back as they are, such as 7.
std::vector<SettingRow> SettingRows() {
    return {
        {"NoInstallPath", false, std::nullopt, 1},
        {"NoOptionFile", true, std::nullopt, 1},
        {"KeyMissing", true, "[GENERAL]\r\nStartup=0\r\n", 1},
        {"On", true, "[GENERAL]\r\nStartWithIE=1\r\n", 1},
        {"Off", true, "[GENERAL]\r\nStartWithIE=0\r\n", 0},
        {"CaseOfNamesIgnored", true, "[general]\r\nstartwithie=0\r\n", 0},
        {"OtherSectionIgnored", true, "[HOTKEY]\r\nStartWithIE=0\r\n", 1},
        {"OtherNumber", true, "[GENERAL]\r\nStartWithIE=7\r\n", 7},
        {"EmptyValue", true, "[GENERAL]\r\nStartWithIE=\r\n", 0},
    };
}

class StoredSettingTest : public ::testing::TestWithParam<SettingRow> {};

TEST_P(StoredSettingTest, ReadsOptionIniAsTheControlCentreDoes) {
    const SettingRow& row = GetParam();
    if (row.registered) {
        ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    }
    // No value means that the file is not created at all, which is a different case from a file
    // that lacks the key.
    if (row.ini) {
        ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/option.ini", *row.ini));
    }
    EXPECT_EQ(BrowserStart::StoredSetting(), row.setting);
}

INSTANTIATE_TEST_SUITE_P(Settings, StoredSettingTest, ::testing::ValuesIn(SettingRows()),
                         [](const auto& info) { return info.param.name; });

// The setting is the raw stored number, not a yes or no, because values other than 0 and 1 can
// reach the decision.
struct DecisionRow {
    std::string name;
    bool running;
    int setting;
    bool start;
};

class StartDecisionTest : public ::testing::TestWithParam<DecisionRow> {};

// Only a setting of exactly 1 starts it, and only when none is running. The stored 7 that
// StoredSetting passes on unchanged therefore starts nothing.
TEST_P(StartDecisionTest, StartsOnlyWhenAskedAndNoneRuns) {
    EXPECT_EQ(BrowserStart::ShouldStart(GetParam().running, GetParam().setting), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(Decisions, StartDecisionTest,
                         ::testing::Values(DecisionRow{"NotRunningOn", false, 1, true},
                                           DecisionRow{"NotRunningOff", false, 0, false},
                                           DecisionRow{"NotRunningOtherValue", false, 7, false},
                                           DecisionRow{"RunningOn", true, 1, false},
                                           DecisionRow{"RunningOff", true, 0, false}),
                         [](const auto& info) { return info.param.name; });

class ChooseSetupTest : public ::testing::Test {
protected:
    // Builds two installs of the same shape, each with a host folder under libexec and a tool
    // under bin. The one under prefix can be run, the one under plain cannot, and a third tool
    // stands apart for the environment to name.
    void SetUp() override {
        const std::string root = testenv::Root();
        m_env = root + "/env/velmora-setup";
        m_host = root + "/prefix/libexec/velmora";
        m_installed = root + "/prefix/bin/velmora-setup";
        m_plainHost = root + "/plain/libexec/velmora";
        m_plain = root + "/plain/bin/velmora-setup";
        for (const std::string& file : {m_env, m_installed, m_plain})
            ASSERT_TRUE(testenv::WriteFile(file, "#!/bin/sh\n"));
        fs::create_directories(m_host);
        fs::create_directories(m_plainHost);
        for (const std::string& file : {m_env, m_installed})
            fs::permissions(file, fs::perms::owner_all);
        // Readable and writable but not executable, so the file exists and is refused for that
        // alone.
        fs::permissions(m_plain, fs::perms::owner_read | fs::perms::owner_write);
    }
    std::string m_env, m_host, m_installed, m_plainHost, m_plain;
};

TEST_F(ChooseSetupTest, TakesTheEnvironmentsThenTheInstallsOwnFromTheHostsFolder) {
    // Counted from the host's folder: two steps up from prefix/libexec/velmora is prefix, and
    // bin/velmora-setup below it is the installed tool. The expected result is the path with the
    // dots resolved.
    const std::string up = "../../bin/velmora-setup";
    // Both tools can be run here, so this shows that the environment's choice goes first.
    EXPECT_EQ(BrowserStart::ChooseSetup(m_env.c_str(), m_host, up), m_env);
    EXPECT_EQ(BrowserStart::ChooseSetup(nullptr, m_host, up), m_installed);
    // An empty variable is treated like one that is not set.
    EXPECT_EQ(BrowserStart::ChooseSetup("", m_host, up), m_installed);
    // A relative, missing or not executable choice in the environment is passed over.
    EXPECT_EQ(BrowserStart::ChooseSetup("env/velmora-setup", m_host, up), m_installed);
    // The path is absolute but names no file, so the install's own tool is taken.
    EXPECT_EQ(BrowserStart::ChooseSetup((m_env + ".gone").c_str(), m_host, up), m_installed);
    EXPECT_EQ(BrowserStart::ChooseSetup(m_plain.c_str(), m_host, up), m_installed);
    // A folder is not a program.
    EXPECT_EQ(BrowserStart::ChooseSetup(m_host.c_str(), m_host, up), m_installed);
    // An install whose tool cannot be run, or a host that cannot tell where it is, starts
    // nothing: there is no configured place to fall back on.
    EXPECT_EQ(BrowserStart::ChooseSetup(nullptr, m_plainHost, up), "");
    // The host's folder must be known and absolute, and the way from it to the tool must not be
    // empty. The environment gives nothing in these calls, so an empty string is the only answer
    // left.
    EXPECT_EQ(BrowserStart::ChooseSetup(nullptr, "", up), "");
    EXPECT_EQ(BrowserStart::ChooseSetup(nullptr, "prefix/libexec/velmora", up), "");
    EXPECT_EQ(BrowserStart::ChooseSetup(nullptr, m_host, ""), "");
}

} // namespace
