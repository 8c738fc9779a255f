/*
 * Exercises the registry calls, which keep their keys and values in a text file below the config
 * folder, or where VELMORA_REGISTRY points. Small helpers create keys, set texts and read values
 * back through a fresh handle, so that a check does not depend on the handle that wrote. The first
 * tests cover spelling, access rights, handles and buffer sizes. The later ones work on the file
 * itself: they replace or damage it between calls, write from two processes at once, and put a
 * directory or FIFO in its place. The tests count on starting without a store file.
 */
#include "platform/Registry.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* kVelmoraKey = "Software\\Korvath\\velmora";

std::string StorePath() {
    return testenv::ConfigDir() + "/velmora/registry.reg";
}

// Owns an open key for the length of a test.
class Key {
public:
    Key() = default;
    // A copy would hold the same handle and close it a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        // Still null when no open succeeded, and then there is nothing to close.
        if (m_key)
            RegCloseKey(m_key);
    }
    // The address for an open or create call to fill. A handle already held is not closed first,
    // so a Key should take one successful open at most; after a failed one that left it null it
    // can be used again.
    HKEY* Out() { return &m_key; }
    // Lends the handle, so that a Key can be passed wherever an HKEY is expected; the Key still
    // closes it.
    operator HKEY() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Creates the key, or opens it when it exists; `disposition` tells which of the two happened.
// `parent` is a predefined root or an open key, and `path` is taken relative to it.
LONG Create(HKEY parent, const char* path, Key& key, DWORD* disposition = nullptr) {
    return RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, key.Out(), disposition);
}

// Stores the terminating zero with the text, so "/x" takes three bytes. A null `name` sets the
// key's default value.
LONG SetText(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// The stored bytes of a value read through a fresh handle, or nothing when it cannot be read.
std::optional<std::string> Stored(const char* keyPath, const char* name) {
    Key key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return std::nullopt;
    // Without a buffer the first query only reports the size, and the second fills a string of
    // that size. The result includes the stored terminator, which is why callers compare with
    // literals such as "x\0"s.
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::string data(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return data;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The iterator's order is not fixed, and a caller compares against a list of two names.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RegistryKeyTest, PathsAndNamesMatchWithoutRegardToCase) {
    Key created;
    DWORD disposition = 0;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Korvath\\velmora", created, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(SetText(created, "InstallPath", "/opt/velmora"), ERROR_SUCCESS);

    Key again;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\korvath\\VELMORA", again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // Both the path and the value name are spelled differently from the way they were created.
    EXPECT_EQ(Stored("software\\KORVATH\\Velmora", "INSTALLPATH"), "/opt/velmora\0"s);

    // A value written under another spelling replaces the first, it does not add a second.
    ASSERT_EQ(SetText(again, "installpath", "/srv/v"), ERROR_SUCCESS);
    EXPECT_EQ(Stored(kVelmoraKey, "InstallPath"), "/srv/v\0"s);
    const std::string store = testenv::ReadFile(StorePath());
    // The search minds case and includes the quotes, so "InstallPath" does not match it. A hit
    // would mean that the second spelling was stored, either beside the first or in its place.
    EXPECT_EQ(store.find("\"installpath\""), std::string::npos) << store;
    // Opening a key under another spelling must not rename it in the file.
    EXPECT_EQ(store.find("SOFTWARE"), std::string::npos) << store;
}

TEST(RegistryKeyTest, CreatesOneLevelAtATimeBelowTheKeyBefore) {
    const char* levels[] = {"SoftWare", "Microsoft", "Windows", "CurrentVersion", "Run"};
    // The handles stay open to the end: each is the parent of the next level, and the first and
    // last are used again below.
    Key keys[5];
    HKEY parent = HKEY_LOCAL_MACHINE;
    for (int i = 0; i < 5; ++i) {
        DWORD disposition = 0;
        ASSERT_EQ(Create(parent, levels[i], keys[i], &disposition), ERROR_SUCCESS) << levels[i];
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY)) << levels[i];
        parent = keys[i];
    }
    ASSERT_EQ(SetText(keys[4], "probe", "x"), ERROR_SUCCESS);
    // The full path from the root must reach the key that was built step by step, although its
    // first level was created as "SoftWare".
    EXPECT_EQ(Stored("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "probe"), "x\0"s);

    Key reopened;
    DWORD disposition = 0;
    ASSERT_EQ(Create(keys[0], "microsoft", reopened, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
}

TEST(RegistryKeyTest, MissingKeyIsNotFound) {
    Key key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, KEY_READ, key.Out()),
              ERROR_FILE_NOT_FOUND);
    // A failed open must not leave a handle behind; otherwise the destructor would close something
    // that was never opened.
    EXPECT_EQ(static_cast<HKEY>(key), nullptr);
    EXPECT_FALSE(testenv::Exists(StorePath())) << "a read created the store";
}

TEST(RegistryKeyTest, ReadAccessRefusesWritesAndLeavesTheValue) {
    {
        // The handle with full access is closed at the end of this block, so what follows depends
        // on the rights of the reader alone.
        Key key;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, key), ERROR_SUCCESS);
        ASSERT_EQ(SetText(key, "InstallPath", "/opt/v"), ERROR_SUCCESS);
    }
    Key reader;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, KEY_READ, reader.Out()),
              ERROR_SUCCESS);
    // Rights belong to the handle, not to the file: the same process wrote this value a moment ago
    // through another handle. Setting, deleting and creating a subkey are each refused.
    EXPECT_EQ(SetText(reader, "InstallPath", "/elsewhere"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(reader, "InstallPath"), ERROR_ACCESS_DENIED);
    Key child;
    EXPECT_EQ(RegCreateKeyExA(reader, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, child.Out(),
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(Stored(kVelmoraKey, "InstallPath"), "/opt/v\0"s);

    // A write-only handle cannot read.
    Key writer;
    // KEY_SET_VALUE does not include the right to query, so even asking for the size is refused.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, KEY_SET_VALUE, writer.Out()),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(writer, "InstallPath", nullptr, nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
}

TEST(RegistryKeyTest, ClosedOrUnknownHandlesAreRefused) {
    // A bare handle instead of a Key, because the test closes it itself and then uses it after the
    // close.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    // A number that no call handed out. It has to be looked up and refused, not followed as a
    // pointer.
    EXPECT_EQ(SetText(reinterpret_cast<HKEY>(std::uintptr_t{0x1234}), "x", "y"),
              ERROR_INVALID_HANDLE);
    // The predefined roots are not opened by anybody, yet closing one counts as success.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

// One stored text read into a buffer of a given size, with the result the query must give.
struct BufferRow {
    std::string name;
    std::size_t textLength; // stored with its terminating zero
    DWORD bufferSize;
    LONG result;
};

class RegistryQueryBuffer : public ::testing::TestWithParam<BufferRow> {};

TEST_P(RegistryQueryBuffer, CopiesWholeValuesOrReportsTheSizeNeeded) {
    const BufferRow& row = GetParam();
    std::string text(row.textLength, 'p');
    // Every seventh byte varies: 'a' at 0, 'h' at 7, 'o' at 14. A copy that is shifted or repeats
    // a block then differs from the text, which a run of equal letters would hide.
    for (std::size_t i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('a' + i % 26);
    {
        Key key;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, key), ERROR_SUCCESS);
        ASSERT_EQ(SetText(key, "InstallPath", text), ERROR_SUCCESS);
    }
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, KEY_READ, key.Out()),
              ERROR_SUCCESS);
    // Four guard bytes lie beyond the size given to the call, and they are checked whether the
    // value fits or not.
    std::string buffer(row.bufferSize + 4, '#');
    DWORD size = row.bufferSize;
    DWORD type = REG_NONE;
    EXPECT_EQ(RegQueryValueExA(key, "InstallPath", nullptr, &type,
                               reinterpret_cast<BYTE*>(buffer.data()), &size),
              row.result);
    // The type and the full size are reported even when the data does not fit, so that a caller
    // can allocate and ask again.
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, text.size() + 1);
    if (row.result == ERROR_SUCCESS) {
        EXPECT_EQ(buffer.substr(0, size), text + '\0');
    }
    EXPECT_EQ(buffer.substr(row.bufferSize), "####") << "wrote past the buffer";
}

// The terminator counts towards the size: 199 characters need exactly the 200 bytes offered, while
// 200 characters need 201 and give ERROR_MORE_DATA with a size of 201.
INSTANTIATE_TEST_SUITE_P(Sizes, RegistryQueryBuffer,
                         ::testing::ValuesIn(std::vector<BufferRow>{
                             {"Short", 20, 200, ERROR_SUCCESS},
                             {"Empty", 0, 200, ERROR_SUCCESS},
                             {"FillsTheBuffer", 199, 200, ERROR_SUCCESS},
                             {"OneByteTooLong", 200, 200, ERROR_MORE_DATA},
                             {"FarTooLong", 5000, 200, ERROR_MORE_DATA},
                             {"LargeValueLargeBuffer", 1 << 20, (1 << 20) + 1, ERROR_SUCCESS},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST(RegistryValueTest, SizeQueryWithoutBufferAndMissingValue) {
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "InstallPath", "/opt/v"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "InstallPath", nullptr, nullptr, nullptr, &size),
              ERROR_SUCCESS);
    // Six characters and the terminating zero.
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(RegQueryValueExA(key, "Other", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "Other"), ERROR_FILE_NOT_FOUND);
    // Deletion matches names without regard to case, as reading does.
    EXPECT_EQ(RegDeleteValueA(key, "INSTALLPATH"), ERROR_SUCCESS);
    EXPECT_EQ(Stored(kVelmoraKey, "InstallPath"), std::nullopt);
}

TEST(RegistryValueTest, EveryByteValueSurvivesTheStoreFile) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // Data that looks like the store's own syntax: a backslash followed by x41 must come back as
    // those four characters and not as the letter A. The quote, backslash and line feed would end
    // or break a line if written raw.
    bytes += "\\x41\"\\\n\r\t"s + "\xd6\xd0\xce\xc4";
    const std::string name = "\xd6\xd0 \"quoted\\name\"\n";
    {
        Key key;
        // The key's name holds brackets, which also delimit key lines in the file, along with a
        // percent sign and a two-byte character.
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Korvath\\\xd6\xd0 [odd] %41", key),
                  ERROR_SUCCESS);
        // The size is passed explicitly because the data contains zeros, and the type has to come
        // back as the same 3.
        ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, 3,
                                 reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    // Readable text: no raw control or 8-bit byte reaches the file.
    for (unsigned char c : testenv::ReadFile(StorePath()))
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "raw byte " << int(c);
    Key key;
    // Only the ASCII letters change case here; the two-byte character is given exactly as it was
    // stored.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\korvath\\\xd6\xd0 [ODD] %41", 0,
                            KEY_READ, key.Out()),
              ERROR_SUCCESS);
    std::string read(bytes.size(), '\0');
    DWORD size = static_cast<DWORD>(read.size());
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(read.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(read, bytes);
}

TEST(RegistryValueTest, DefaultValueByNullOrEmptyNameAndBySubKey) {
    {
        Key htm;
        ASSERT_EQ(Create(HKEY_CLASSES_ROOT, ".htm", htm), ERROR_SUCCESS);
        // A null name and an empty one mean the same default value: this one is set with null and
        // later read with "", and the command below is set with "".
        ASSERT_EQ(SetText(htm, nullptr, "htmlfile"), ERROR_SUCCESS);
        Key command;
        ASSERT_EQ(Create(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", command),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetText(command, "", "/usr/bin/browser \"%1\""), ERROR_SUCCESS);
        Key empty;
        ASSERT_EQ(Create(HKEY_CLASSES_ROOT, "nodefault", empty), ERROR_SUCCESS);
    }
    char buffer[260];
    LONG size = sizeof buffer;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".HTM", buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer), "htmlfile");
    // The size covers the terminator: eight characters and a zero. This call takes a LONG for it,
    // where RegQueryValueExA takes a DWORD.
    EXPECT_EQ(size, 9);
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "HTMLFILE\\shell\\open\\command", buffer, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer), "/usr/bin/browser \"%1\"");

    Key htm;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".htm", 0, KEY_QUERY_VALUE, htm.Out()),
              ERROR_SUCCESS);
    size = sizeof buffer;
    // Without a subkey the call reads the default value of the open key itself.
    ASSERT_EQ(RegQueryValueA(htm, nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer), "htmlfile");
    DWORD exSize = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(htm, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &exSize),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer), "htmlfile");

    size = 4;
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".htm", buffer, &size), ERROR_MORE_DATA);
    // The size needed, although only four bytes were offered.
    EXPECT_EQ(size, 9);
    // A key without a default value reads as an empty text.
    std::strcpy(buffer, "unchanged");
    size = sizeof buffer;
    // The buffer was filled beforehand, so a call that reported success without writing to it
    // would be noticed. The size of 1 is the terminator alone.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "nodefault", buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer), "");
    EXPECT_EQ(size, 1);
    size = sizeof buffer;
    // A missing key is an error, unlike a key that merely has no default value.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".html", buffer, &size), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryStoreFileTest, HandlesSeeEachOthersWrites) {
    Key first;
    Key second;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, first), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, KEY_ALL_ACCESS, second.Out()),
              ERROR_SUCCESS);
    ASSERT_EQ(SetText(first, "InstallPath", "/one"), ERROR_SUCCESS);
    char buffer[200];
    DWORD size = sizeof buffer;
    // The second handle was opened before the write, so it must not answer from a copy taken when
    // it was opened.
    ASSERT_EQ(RegQueryValueExA(second, "InstallPath", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer), "/one");

    // Another program replaced the file in the documented format.
    ASSERT_TRUE(testenv::WriteFile(StorePath(), "VelmoraRegistry 1\n"
                                                "[HKEY_LOCAL_MACHINE\\Software\\Korvath\\velmora]\n"
                                                "\"InstallPath\"=1:\"/two/\\xD6\\xD0\\x00\"\n"));
    size = sizeof buffer;
    // The same handle must now see the file's new content. The escapes decode to single bytes, so
    // the value has 8: five for "/two/", two for the character and the zero.
    ASSERT_EQ(RegQueryValueExA(first, "InstallPath", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer, size), "/two/\xd6\xd0\0"s);
}

TEST(RegistryStoreFileTest, TwoProcessesWritingAtOnceLoseNothing) {
    {
        // Closed before the fork, so that each child opens a handle of its own.
        Key key;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, key), ERROR_SUCCESS);
    }
    constexpr int kWrites = 40;
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HKEY key = nullptr;
            bool ok = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, KEY_ALL_ACCESS, &key) ==
                      ERROR_SUCCESS;
            for (int i = 0; ok && i < kWrites; ++i) {
                // The names carry the child's number, so the two never write the same value and
                // all 80 must be there at the end. A process that wrote back a copy read before
                // the other's change would drop some of them.
                std::string name = "v" + std::to_string(child) + "_" + std::to_string(i);
                ok = SetText(key, name.c_str(), name) == ERROR_SUCCESS;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        // The children write at the same time; both are waited for before anything is checked.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int child = 0; child < 2; ++child) {
        for (int i = 0; i < kWrites; ++i) {
            std::string name = "v" + std::to_string(child) + "_" + std::to_string(i);
            EXPECT_EQ(Stored(kVelmoraKey, name.c_str()), name + '\0') << name;
        }
    }
    // The lock file stays beside the store; any third name would be an unfinished write.
    EXPECT_EQ(DirectoryEntries(testenv::ConfigDir() + "/velmora"),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}))
        << "a temporary file was left behind";
}

TEST(RegistryStoreFileTest, EnvironmentVariableNamesTheStore) {
    const std::string elsewhere = testenv::Root() + "/other/store.reg";
    // Set before the first registry call of this test, so that the key is created in the other
    // file.
    testenv::SetEnv("VELMORA_REGISTRY", elsewhere);
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, key), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "InstallPath", "/x"), ERROR_SUCCESS);
    // In the file the type stands before the colon and the terminating zero is written out as
    // \x00.
    EXPECT_NE(testenv::ReadFile(elsewhere).find("\"InstallPath\"=1:\"/x\\x00\""),
              std::string::npos);
    EXPECT_FALSE(testenv::Exists(StorePath()));
}

// No value means the variable is unset; a text is a setting that is not an absolute path. Both
// must lead to the same place.
class RegistryStoreLocation : public ::testing::TestWithParam<std::optional<std::string>> {};

// Without an absolute XDG_CONFIG_HOME the store and the autostart entry go below ~/.config.
TEST_P(RegistryStoreLocation, FallsBackToTheHomeConfigFolder) {
    if (GetParam())
        testenv::SetEnv("XDG_CONFIG_HOME", *GetParam());
    else
        testenv::UnsetEnv("XDG_CONFIG_HOME");
    Key run;
    // A value under this Run key has a second effect besides the store: it makes a desktop entry
    // in the autostart folder, which is checked below along with the store.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", run),
              ERROR_SUCCESS);
    ASSERT_EQ(SetText(run, "velmora", "/opt/v"), ERROR_SUCCESS);
    const std::string config = testenv::Root() + "/home/.config";
    EXPECT_TRUE(testenv::Exists(config + "/velmora/registry.reg"));
    EXPECT_TRUE(testenv::Exists(config + "/autostart/velmora.desktop"));
    // The usual config folder must stay unused once the variable no longer names it.
    EXPECT_FALSE(testenv::Exists(StorePath()));
}

INSTANTIATE_TEST_SUITE_P(Environment, RegistryStoreLocation,
                         ::testing::Values(std::nullopt,
                                           std::optional<std::string>("relative/cfg")),
                         [](const auto& info) { return info.param ? "Relative" : "Unset"; });

struct CorruptRow {
    std::string name;
    // A std::string with its own length, since BinaryGarbage contains zero bytes.
    std::string content;
};

class RegistryCorruptStore : public ::testing::TestWithParam<CorruptRow> {};

TEST_P(RegistryCorruptStore, ReadsAsEmptyAndIsKeptAsideOnTheNextWrite) {
    const std::string& damaged = GetParam().content;
    ASSERT_TRUE(testenv::WriteFile(StorePath(), damaged));

    Key key;
    // A damaged store looks as if it had no keys, and reading alone must not move or repair it,
    // which the next check confirms.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, KEY_READ, key.Out()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(testenv::ReadFile(StorePath()), damaged) << "a read changed the file";

    Key created;
    // The first change puts the damaged file aside under the name with .corrupt and starts a new
    // store, so nothing the user had is lost.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, created), ERROR_SUCCESS);
    ASSERT_EQ(SetText(created, "InstallPath", "/fresh"), ERROR_SUCCESS);
    EXPECT_EQ(Stored(kVelmoraKey, "InstallPath"), "/fresh\0"s);
    EXPECT_EQ(testenv::ReadFile(StorePath() + ".corrupt"), damaged);
}

// A file is rejected as a whole. In BadEscape and UnterminatedData the line for the key is well
// formed, yet opening that key must fail because a later line is not. NoFormatTag differs from a
// good file only in its missing first line.
INSTANTIATE_TEST_SUITE_P(
    Files, RegistryCorruptStore,
    ::testing::ValuesIn(std::vector<CorruptRow>{
        {"NoFormatTag", "[HKEY_LOCAL_MACHINE\\Software\\Korvath\\velmora]\n"},
        {"WrongFormatVersion", "VelmoraRegistry 2\n[HKEY_LOCAL_MACHINE\\Software]\n"},
        {"UnknownHive", "VelmoraRegistry 1\n[HKEY_NOWHERE\\Software]\n"},
        {"ValueBeforeAnyKey", "VelmoraRegistry 1\n\"InstallPath\"=1:\"/x\\x00\"\n"},
        {"BadEscape", "VelmoraRegistry 1\n[HKEY_LOCAL_MACHINE\\Software\\Korvath\\velmora]\n"
                      "\"InstallPath\"=1:\"/x\\q\"\n"},
        {"UnterminatedData", "VelmoraRegistry 1\n[HKEY_LOCAL_MACHINE\\Software\\Korvath\\velmora]\n"
                             "\"InstallPath\"=1:\"/x\n"},
        {"EmptyKeyComponent", "VelmoraRegistry 1\n[HKEY_LOCAL_MACHINE\\\\Software]\n"},
        {"TruncatedWrite", "VelmoraRegistry 1\n[HKEY_LOCAL_MACHINE\\Software\\Korv"},
        {"BinaryGarbage", "\x7f\x45\x4c\x46\x02\x01\x01\0\0\0garbage"s},
    }),
    [](const auto& info) { return info.param.name; });

TEST(RegistryStoreFileTest, SecondCorruptFileDoesNotReplaceTheFirst) {
    ASSERT_TRUE(testenv::WriteFile(StorePath(), "first damage"));
    {
        Key key;
        // Creating a key is already a write, so this alone moves the damaged file aside; no value
        // is needed.
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, key), ERROR_SUCCESS);
    }
    ASSERT_TRUE(testenv::WriteFile(StorePath(), "second damage"));
    {
        Key key;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, key), ERROR_SUCCESS);
    }
    EXPECT_EQ(testenv::ReadFile(StorePath() + ".corrupt"), "first damage");
    // The name .corrupt is taken by then, so the second file gets a number and both survive.
    EXPECT_EQ(testenv::ReadFile(StorePath() + ".corrupt.1"), "second damage");
}

TEST(RegistryStoreFileTest, UnreadableStoreReadsAsEmptyAndRefusesWrites) {
    // A directory in the store's place can be neither read nor replaced.
    fs::create_directories(StorePath());
    Key key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, KEY_READ, key.Out()),
              ERROR_FILE_NOT_FOUND);
    // The same Key can be used again because the failed open left it null. A read treats the store
    // as empty, but a write must report failure, as it could not be kept.
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, kVelmoraKey, key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(static_cast<HKEY>(key), nullptr);
    Key root;
    // A root opens without a store, which gives a handle with full rights. The refusal that
    // follows can then come only from the store and not from the handle.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_ALL_ACCESS, root.Out()),
              ERROR_SUCCESS);
    EXPECT_EQ(SetText(root, "x", "y"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_directory(StorePath()));
    // Nothing may be moved into the directory either, such as a temporary file.
    EXPECT_TRUE(fs::is_empty(StorePath()));
}

TEST(RegistryStoreFileTest, FifoInTheStoresPlaceIsNeitherWaitedOnNorReplaced) {
    // The store's folder does not come with the FIFO: mkfifo makes only the last part of a path.
    fs::create_directories(fs::path(StorePath()).parent_path());
    ASSERT_EQ(::mkfifo(StorePath().c_str(), 0600), 0);
    // In a child with an alarm: a read that waits for the FIFO's writer fails, not hangs.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(10);
        Key key;
        // Both halves must hold: the read finds no key and the write is refused. The second runs
        // only if the first was as expected, and it can reuse the Key because nothing was opened.
        const bool refused = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVelmoraKey, 0, KEY_READ,
                                           key.Out()) == ERROR_FILE_NOT_FOUND &&
                             Create(HKEY_LOCAL_MACHINE, kVelmoraKey, key) == ERROR_ACCESS_DENIED;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child stopped by the alarm ends by a signal, so this separates a blocked open from a wrong
    // result code.
    ASSERT_TRUE(WIFEXITED(status)) << "the store's read blocked";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Asks for the type without opening the FIFO, so the check itself cannot block. A store
    // written by rename would have turned it into a regular file.
    EXPECT_EQ(fs::symlink_status(StorePath()).type(), fs::file_type::fifo);
}

} // namespace
