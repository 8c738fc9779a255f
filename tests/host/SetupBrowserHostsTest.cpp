// `velmora-setup browser-hosts`: the per-user manifests that let Chromium, Google Chrome
// and Firefox find velmora-host, written for the user's own folders only, and only for the
// browsers that are there.
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What one run of the program left behind. The status is the raw wait status, to be read with
// WIFEXITED and WEXITSTATUS. It stays -1 when the program did not start or did not end in time,
// and WIFEXITED is false for that value, so the tests' checks fail.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Where each browser's manifest goes, in the running test's folders.
std::string ChromiumManifest() {
    // The folder and file names here are the ones the browser itself looks up, so they must match
    // to the letter.
    return testenv::ConfigDir() + "/chromium/NativeMessagingHosts/org.velmora.host.json";
}
std::string ChromeManifest() {
    return testenv::ConfigDir() + "/google-chrome/NativeMessagingHosts/org.velmora.host.json";
}
// Unlike the other two, this one lies below the home folder, not the config folder.
std::string FirefoxManifest() {
    return testenv::Root() + "/home/.mozilla/native-messaging-hosts/org.velmora.host.json";
}

// A folder for PATH holding these programs (executable unless named "-x").
std::string PathWith(const std::vector<std::string>& programs) {
    // The folder is made even for an empty list, so PATH then names a folder without programs. It
    // is not emptied first: a second call in the same test would add to what is there.
    const std::string dir = testenv::Root() + "/bin";
    fs::create_directories(dir);
    // Taken by copy because the "-x" mark is cut off before the file is made: "chromium-x" becomes
    // a file named "chromium" that cannot be executed.
    for (std::string name : programs) {
        const bool executable = !name.ends_with("-x");
        if (!executable)
            name.resize(name.size() - 2);
        testenv::WriteFile(dir + "/" + name, "#!/bin/sh\n");
        // fs::permissions replaces all the permission bits by default, so owner_read alone leaves
        // no execute bit, whatever mode the file was created with.
        fs::permissions(dir + "/" + name,
                        executable ? fs::perms::owner_all : fs::perms::owner_read);
    }
    return dir;
}

// Runs velmora-setup with PATH holding only `programs`.
Ran RunSetup(const std::vector<std::string>& args,
             const std::vector<std::string>& programs = {"chromium", "google-chrome",
                                                         "firefox-esr"}) {
    // PATH is replaced whole, so browsers installed on the machine running the tests do not count.
    // The rest of the environment is the test process's own, since ChildProcess merges the two.
    ChildProcess setup(SETUP_BINARY, args, {{"PATH", PathWith(programs)}});
    Ran ran;
    if (!setup.Started())
        return ran;
    // Ends at the end of the output or after 5 seconds without a full line. Reading comes before
    // the wait for the exit, as a child blocked on a full pipe would never end.
    while (auto line = setup.ReadLine(5s))
        ran.out += *line + "\n";
    // When the time runs out the status stays -1, and the destructor of `setup` kills the child.
    if (auto status = setup.WaitExit(10s))
        ran.status = *status;
    // Read after the wait: once the child has ended, a read that does not wait gets what it left
    // in the pipe.
    ran.err = setup.StandardError();
    return ran;
}

// With exceptions turned off, text that is not JSON gives a discarded value. Its is_object() is
// false, so the callers' ASSERT stops the test with a message instead of a throw.
nlohmann::json ReadJson(const std::string& path) {
    return nlohmann::json::parse(testenv::ReadFile(path), nullptr, false);
}

TEST(SetupBrowserHostsTest, WritesAManifestForEachBrowserNamingTheHost) {
    const std::string host = testenv::Root() + "/libexec/velmora/velmora-host";
    ASSERT_TRUE(testenv::WriteFile(host, "host"));
    // An old manifest is replaced whole, not merged.
    const std::string chromium = ChromiumManifest();
    // The old file has a key the new one lacks; a merge would keep "stale".
    ASSERT_TRUE(testenv::WriteFile(chromium, "{\"stale\": true, \"path\": \"/old\"}\n"));

    const Ran ran = RunSetup({"browser-hosts", host});
    ASSERT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0) << ran.err;

    const std::string chrome = ChromeManifest();
    const std::string firefox = FirefoxManifest();
    for (const std::string& file : {chromium, chrome}) {
        const nlohmann::json manifest = ReadJson(file);
        ASSERT_TRUE(manifest.is_object()) << file;
        EXPECT_EQ(manifest.at("name"), "org.velmora.host");
        EXPECT_EQ(manifest.at("path"), host);
        EXPECT_EQ(manifest.at("type"), "stdio");
        ASSERT_EQ(manifest.at("allowed_origins").size(), 1u);
        const std::string origin = manifest.at("allowed_origins").at(0);
        EXPECT_TRUE(origin.starts_with("chrome-extension://") && origin.ends_with("/")) << origin;
        // An extension's id is 32 letters, and the slash after it is part of the origin: 19 + 32 +
        // 1 = 52 characters.
        EXPECT_EQ(origin.size(), std::string("chrome-extension://").size() + 32 + 1);
        EXPECT_FALSE(manifest.contains("stale"));
        // The program names each file it wrote on standard output.
        EXPECT_NE(ran.out.find(file), std::string::npos) << ran.out;
    }
    const nlohmann::json manifest = ReadJson(firefox);
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest.at("path"), host);
    EXPECT_EQ(manifest.at("allowed_extensions"),
              nlohmann::json::array({"velmora@velmora.invalid"}));
    // Firefox names the extensions allowed to connect by their ids, under a key of its own; the
    // origins belong to the Chromium form.
    EXPECT_FALSE(manifest.contains("allowed_origins"));
    // Nothing but the manifests is left in the folders.
    for (const std::string& file : {chromium, chrome, firefox}) {
        // Counts whatever lies beside the manifest, so a temporary file left over from the writing
        // would make it 2.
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
    // Where the host is installed depends on the build, so only the shape of the path is checked:
    // absolute, with the right ending.
    const nlohmann::json manifest = ReadJson(ChromiumManifest());
    ASSERT_TRUE(manifest.is_object());
    const std::string path = manifest.at("path");
    EXPECT_TRUE(path.starts_with("/")) << path;
    EXPECT_TRUE(path.ends_with("/velmora/velmora-host")) << path;
    // A normalised path equals itself, so a path still holding "/../" or "/./" fails here.
    EXPECT_EQ(fs::path(path).lexically_normal().string(), path);
}

TEST(SetupBrowserHostsTest, RefusesARelativeHostPathAndWritesNothing) {
    const Ran ran = RunSetup({"browser-hosts", "relative/velmora-host"});
    // Being killed by a signal is no refusal: the program has to end by itself, with a status
    // other than 0.
    ASSERT_TRUE(WIFEXITED(ran.status));
    EXPECT_NE(WEXITSTATUS(ran.status), 0);
    EXPECT_NE(ran.err.find("absolute"), std::string::npos) << ran.err;
    // RunSetup puts all three browsers in PATH by default, so a missing browser cannot be the
    // reason that nothing was written.
    EXPECT_FALSE(testenv::Exists(testenv::ConfigDir() + "/chromium"));
    EXPECT_FALSE(testenv::Exists(testenv::Root() + "/home/.mozilla"));
}

// One arrangement of programs and folders, with the browsers expected to get a manifest.
struct PresenceRow {
    const char* name;
    std::vector<std::string> programs; // in PATH; "-x" at the end: not executable
    // Each begins with a slash, because it is appended to the root as it stands.
    std::vector<std::string> folders;  // the user's folders that exist, below the test's root
    // Holds the keys of the `browsers` list in the test: chromium, google-chrome, firefox. Firefox
    // has the one key for both of its program names.
    std::set<std::string> written;
};

void PrintTo(const PresenceRow& row, std::ostream* os) {
    *os << row.name;
}

class BrowserPresence : public ::testing::TestWithParam<PresenceRow> {};

TEST_P(BrowserPresence, WritesOnlyForTheBrowsersThatAreThereAndMakesNoOtherFolder) {
    const PresenceRow& row = GetParam();
    for (const std::string& folder : row.folders)
        fs::create_directories(testenv::Root() + folder);
    const std::string host = testenv::Root() + "/velmora-host";
    const Ran ran = RunSetup({"browser-hosts", host}, row.programs);
    ASSERT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0) << ran.err;

    const std::vector<std::pair<std::string, std::string>> browsers = {
        {"chromium", ChromiumManifest()},
        {"google-chrome", ChromeManifest()},
        {"firefox", FirefoxManifest()}};
    for (const auto& [browser, file] : browsers) {
        const bool wanted = row.written.contains(browser);
        EXPECT_EQ(testenv::Exists(file), wanted) << browser;
        // The output has to agree with the disk both ways: a file is named exactly when it was
        // written.
        EXPECT_EQ(ran.out.find(file) != std::string::npos, wanted) << ran.out;
    }
    // No browser's folder comes into being for a browser that is not there.
    const std::vector<std::pair<std::string, std::string>> userFolders = {
        {"chromium", testenv::ConfigDir() + "/chromium"},
        {"google-chrome", testenv::ConfigDir() + "/google-chrome"},
        {"firefox", testenv::Root() + "/home/.mozilla"}};
    for (const auto& [browser, folder] : userFolders) {
        // The paths are compared as text, so a row must spell a folder just as `userFolders` does.
        // In the last row .mozilla and google-chrome exist beforehand, while chromium must still
        // be missing afterwards.
        bool existed = false;
        for (const std::string& made : row.folders)
            existed = existed || testenv::Root() + made == folder;
        EXPECT_EQ(testenv::Exists(folder), existed || row.written.contains(browser)) << folder;
    }
    // Finding no browser is not a failure: the status was 0 above, and the message goes to
    // standard error.
    if (row.written.empty()) {
        EXPECT_NE(ran.err.find("no manifest written"), std::string::npos) << ran.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BrowserPresence,
    ::testing::ValuesIn(std::vector<PresenceRow>{
        {"NoBrowser", {}, {}, {}},
        {"ChromiumInPath", {"chromium"}, {}, {"chromium"}},
        {"ChromeStableInPath", {"google-chrome-stable"}, {}, {"google-chrome"}},
        {"FirefoxInPath", {"firefox"}, {}, {"firefox"}},
        {"FirefoxEsrInPath", {"firefox-esr"}, {}, {"firefox"}},
        {"ProgramNotExecutable", {"chromium-x", "firefox-esr-x"}, {}, {}},
        {"UsedBrowserWithoutItsProgramInPath",
         {},
         {"/home/.mozilla", "/config/google-chrome"}, // the home and config folders
         {"firefox", "google-chrome"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
