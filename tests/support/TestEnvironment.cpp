/*
 * Gives each test a private folder tree and environment, and takes both away afterwards. A
 * listener builds the tree under g_root before the fixture is constructed; the path functions
 * derive their answers from g_root, so they are meaningful only while a test runs. SetEnv and
 * UnsetEnv save a variable's old value in g_saved before changing it, and the listener puts those
 * values back once the fixture is gone.
 */
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace testenv {
namespace {

std::string g_root;
// nullopt marks a variable that was not set, so that the end of the test unsets it instead of
// leaving it empty.
std::map<std::string, std::optional<std::string>> g_saved;

void Remember(const std::string& name) {
    // Only the first change in a test saves a value. If HOME was /a, the listener's own change
    // stores /a, and a later SetEnv of HOME must not replace that with the temporary path.
    if (g_saved.count(name))
        return;
    const char* old = std::getenv(name.c_str());
    g_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
}

class IsolationListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::string base = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
        char* made = ::mkdtemp(base.data());
        if (!made) {
            // With an empty g_root the test paths would become /run or /install on the real
            // system.
            std::abort();
        }
        g_root = made;
        fs::create_directories(g_root + "/run");
        ::chmod((g_root + "/run").c_str(), 0700);
        fs::create_directories(g_root + "/config");
        fs::create_directories(g_root + "/data");
        fs::create_directories(g_root + "/home");
        fs::create_directories(g_root + "/install");
        SetEnv("XDG_RUNTIME_DIR", g_root + "/run");
        SetEnv("XDG_CONFIG_HOME", g_root + "/config");
        SetEnv("XDG_DATA_HOME", g_root + "/data");
        SetEnv("HOME", g_root + "/home");
        UnsetEnv("VELMORA_REGISTRY");
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        for (auto& [name, value] : g_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        g_saved.clear();
        std::error_code ec;
        // A test may leave read-only folders behind; make them removable first.
        for (auto it = fs::recursive_directory_iterator(g_root, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // The iterator opens a folder only when it advances, so widening the rights here lets
            // the walk enter it. Links are left out because the change would reach their target,
            // possibly outside the tree.
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::permissions(g_root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(g_root, ec);
        g_root.clear();
    }
};

} // namespace

const std::string& Root() {
    return g_root;
}
std::string RuntimeDir() {
    return g_root + "/run";
}
std::string ConfigDir() {
    return g_root + "/config";
}
std::string DataDir() {
    return g_root + "/data";
}
std::string InstallDir() {
    return g_root + "/install";
}

bool WriteFile(const std::string& path, const std::string& content) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void SetEnv(const std::string& name, const std::string& value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name) {
    Remember(name);
    ::unsetenv(name.c_str());
}

void InstallListener() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new IsolationListener);
}

} // namespace testenv
