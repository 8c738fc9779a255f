// `velmora-setup browser-hosts`: the per-user manifests that let Chromium, Google Chrome
// and Firefox find velmora-host, written for the user's own folders only.
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Ran {
    int status = -1;
    std::string out, err;
};

Ran RunSetup(const std::vector<std::string>& args) {
    ChildProcess setup(SETUP_BINARY, args);
    Ran ran;
    if (!setup.Started())
        return ran;
    while (auto line = setup.ReadLine(5s))
        ran.out += *line + "\n";
    if (auto status = setup.WaitExit(10s))
        ran.status = *status;
    ran.err = setup.StandardError();
    return ran;
}

nlohmann::json ReadJson(const std::string& path) {
    return nlohmann::json::parse(testenv::ReadFile(path), nullptr, false);
}

TEST(SetupBrowserHostsTest, WritesAManifestForEachBrowserNamingTheHost) {
    const std::string host = testenv::Root() + "/libexec/velmora/velmora-host";
    ASSERT_TRUE(testenv::WriteFile(host, "host"));
    // An old manifest is replaced whole, not merged.
    const std::string chromium =
        testenv::ConfigDir() + "/chromium/NativeMessagingHosts/org.velmora.host.json";
    ASSERT_TRUE(testenv::WriteFile(chromium, "{\"stale\": true, \"path\": \"/old\"}\n"));

    const Ran ran = RunSetup({"browser-hosts", host});
    ASSERT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0) << ran.err;

    const std::string chrome =
        testenv::ConfigDir() + "/google-chrome/NativeMessagingHosts/org.velmora.host.json";
    const std::string firefox =
        testenv::Root() + "/home/.mozilla/native-messaging-hosts/org.velmora.host.json";
    for (const std::string& file : {chromium, chrome}) {
        const nlohmann::json manifest = ReadJson(file);
        ASSERT_TRUE(manifest.is_object()) << file;
        EXPECT_EQ(manifest.at("name"), "org.velmora.host");
        EXPECT_EQ(manifest.at("path"), host);
        EXPECT_EQ(manifest.at("type"), "stdio");
        ASSERT_EQ(manifest.at("allowed_origins").size(), 1u);
        const std::string origin = manifest.at("allowed_origins").at(0);
        EXPECT_TRUE(origin.starts_with("chrome-extension://") && origin.ends_with("/")) << origin;
        EXPECT_EQ(origin.size(), std::string("chrome-extension://").size() + 32 + 1);
        EXPECT_FALSE(manifest.contains("stale"));
        EXPECT_NE(ran.out.find(file), std::string::npos) << ran.out;
    }
    const nlohmann::json manifest = ReadJson(firefox);
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest.at("path"), host);
    EXPECT_EQ(manifest.at("allowed_extensions"),
              nlohmann::json::array({"velmora@velmora.invalid"}));
    EXPECT_FALSE(manifest.contains("allowed_origins"));
    // Nothing but the manifests is left in the folders.
    for (const std::string& file : {chromium, chrome, firefox}) {
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry :
             fs::directory_iterator(fs::path(file).parent_path()))
            ++entries;
        EXPECT_EQ(entries, 1u) << file;
    }
}

TEST(SetupBrowserHostsTest, DefaultHostIsTheInstalledOneBesideTheSetupProgram) {
    const Ran ran = RunSetup({"browser-hosts"});
    ASSERT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0) << ran.err;
    const nlohmann::json manifest =
        ReadJson(testenv::ConfigDir() + "/chromium/NativeMessagingHosts/org.velmora.host.json");
    ASSERT_TRUE(manifest.is_object());
    const std::string path = manifest.at("path");
    EXPECT_TRUE(path.starts_with("/")) << path;
    EXPECT_TRUE(path.ends_with("/velmora/velmora-host")) << path;
    EXPECT_EQ(fs::path(path).lexically_normal().string(), path);
}

TEST(SetupBrowserHostsTest, RefusesARelativeHostPathAndWritesNothing) {
    const Ran ran = RunSetup({"browser-hosts", "relative/velmora-host"});
    ASSERT_TRUE(WIFEXITED(ran.status));
    EXPECT_NE(WEXITSTATUS(ran.status), 0);
    EXPECT_NE(ran.err.find("absolute"), std::string::npos) << ran.err;
    EXPECT_FALSE(testenv::Exists(testenv::ConfigDir() + "/chromium"));
    EXPECT_FALSE(testenv::Exists(testenv::Root() + "/home/.mozilla"));
}

} // namespace
