/*
 * Checks that SetRunAtStartup keeps two places in step: the Run key in the registry and a desktop
 * entry in the autostart folder. Each row seeds a neighbouring value and perhaps an old one, makes
 * the call and reads both places back; 1 registers, while 0, 2 and -1 delete. The other tests work
 * on the registry's store file itself, for a repeated call and for a store that cannot be written.
 */
#include "settings/SetRunAtStartup.h"

#include "platform/Registry.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string EntryPath() {
    return testenv::ConfigDir() + "/autostart/velmora.desktop";
}

void SetRunValue(const char* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating zero, so the zero becomes part of the stored data and shows
    // up again in RunValue.
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

struct Stored {
    DWORD type;
    std::string data;
};

// A missing key and a failed query both come back as nullopt, so an empty result does not tell
// which of the two happened.
std::optional<Stored> RunValue(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char buffer[512];
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    // Built from the byte count, not up to the first zero, so a stored terminator stays in the
    // data and can be checked.
    return Stored{type, std::string(buffer, size)};
}

struct Row {
    std::string name;
    std::optional<std::string> before; // the "velmora" value before the call
    int enable;
    bool registered;
};

class SetRunAtStartupCall : public ::testing::TestWithParam<Row> {};

TEST_P(SetRunAtStartupCall, WritesOnlyForOneAndDeletesOtherwise) {
    const Row& row = GetParam();
    // A neighbour in the same key: it must survive registering as well as deleting.
    SetRunValue("other", "/usr/bin/other --flag");
    if (row.before)
        SetRunValue("velmora", *row.before);

    SetRunAtStartup(row.enable);

    std::optional<Stored> value = RunValue("velmora");
    if (row.registered) {
        // SetRunAtStartup runs inside this process, so the program it registers is the test
        // binary.
        const std::string exe = fs::read_symlink("/proc/self/exe").string();
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, REG_SZ);
        EXPECT_EQ(value->data, exe + '\0') << "path plus its terminating zero";
        EXPECT_TRUE(testenv::Exists(EntryPath()));
    } else {
        EXPECT_FALSE(value);
        EXPECT_FALSE(testenv::Exists(EntryPath()));
    }
    std::optional<Stored> other = RunValue("other");
    ASSERT_TRUE(other);
    // The s suffix keeps the written-out zero; a plain literal would end there when turned into a
    // string.
    EXPECT_EQ(other->data, "/usr/bin/other --flag\0"s);
}

INSTANTIATE_TEST_SUITE_P(Calls, SetRunAtStartupCall,
                         ::testing::ValuesIn(std::vector<Row>{
                             {"OneRegisters", std::nullopt, 1, true},
                             {"OneRewritesAMovedProgram", "/old/place/velmora", 1, true},
                             {"ZeroDeletes", "/old/place/velmora", 0, false},
                             {"TwoDeletes", "/old/place/velmora", 2, false},
                             {"MinusOneDeletes", "/old/place/velmora", -1, false},
                             {"ZeroWithoutValueIsQuiet", std::nullopt, 0, false},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST(SetRunAtStartupTest, CreatesTheMissingLevelsOnce) {
    SetRunAtStartup(1);
    SetRunAtStartup(1);
    const std::string store = testenv::ReadFile(testenv::ConfigDir() + "/velmora/registry.reg");
    std::size_t first = store.find("CurrentVersion\\Run]");
    ASSERT_NE(first, std::string::npos) << store;
    // Searching on from just past the first header finds a second section for the same key, should
    // the repeated call have added one.
    EXPECT_EQ(store.find("CurrentVersion\\Run]", first + 1), std::string::npos) << store;
    ASSERT_TRUE(RunValue("velmora"));
}

TEST(SetRunAtStartupTest, StoreThatCannotBeWrittenChangesNothing) {
    // A folder in the place of the store file makes it unwritable whatever rights the test runs
    // with.
    fs::create_directories(testenv::ConfigDir() + "/velmora/registry.reg");
    SetRunAtStartup(1);
    EXPECT_FALSE(RunValue("velmora"));
    EXPECT_FALSE(testenv::Exists(EntryPath()));
    SetRunAtStartup(0);
    EXPECT_TRUE(fs::is_directory(testenv::ConfigDir() + "/velmora/registry.reg"));
}

} // namespace
