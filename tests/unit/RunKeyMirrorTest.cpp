// The Run key's values become autostart entries of the desktop session.
#include "platform/Registry.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Relative to HKEY_LOCAL_MACHINE, which both helpers below open it under.
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string EntryPath(const std::string& name) {
    return testenv::ConfigDir() + "/autostart/" + name + ".desktop";
}

// Creates the key when it is absent and opens it otherwise, so a test needs no setup before its
// first write. The first failing call's code is returned. The key path is a parameter so that
// tests can also write to keys that must not be mirrored.
LONG SetRunValue(const char* keyPath, const char* name, const std::string& command) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The size counts the terminating zero, as REG_SZ data should: "/opt/v" is stored as 7 bytes.
    rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
    return rc;
}

// Opens the key without creating it, so a missing key is reported as an error. Otherwise the
// result is that of the deletion itself, which lets a test tell a removed value from one that was
// not there.
LONG DeleteRunValue(const char* name) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS)
        return rc;
    rc = RegDeleteValueA(key, name);
    RegCloseKey(key);
    return rc;
}

// --- An independent reader of desktop entries, strict where the format is strict. ---

// Undoes the string-level escapes; nothing when a line holds an escape the format lacks.
std::optional<std::string> UnescapeString(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the value has
        // nothing to escape and is refused.
        if (++i == raw.size())
            return std::nullopt;
        // Each escape is consumed whole in a single pass. Two backslashes followed by n therefore
        // give a backslash and the letter n, not a newline.
        switch (raw[i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Splits an unescaped Exec value into arguments by the quoting rules; nothing when it breaks
// them (a reserved character outside quotes, a bad escape inside, a field code).
std::optional<std::vector<std::string>> SplitExec(const std::string& exec) {
    // These may appear only inside double quotes. The blank is not listed because it separates
    // arguments and ends an unquoted one before this check.
    const std::string reserved = "\t\n\"'\\><~|&;$*?#()`";
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string arg;
        if (exec[i] == '"') {
            // The loop has no condition of its own: it ends at the closing quote, and running out
            // of text first means the quote was never closed.
            for (++i;; ++i) {
                if (i >= exec.size())
                    return std::nullopt;
                if (exec[i] == '"')
                    break;
                // Inside quotes a backslash may stand only before a double quote, backtick, dollar
                // sign or another backslash. The escaped character is then added below without
                // being looked at again, so an escaped quote does not end the argument.
                if (exec[i] == '\\') {
                    if (++i >= exec.size() ||
                        std::string("\"`$\\").find(exec[i]) == std::string::npos)
                        return std::nullopt;
                }
                arg += exec[i];
            }
            // Moves past the closing quote. Only a blank or the end may follow, so "a"b is refused
            // instead of being joined into one argument.
            ++i;
            if (i < exec.size() && exec[i] != ' ')
                return std::nullopt;
        } else {
            for (; i < exec.size() && exec[i] != ' '; ++i) {
                if (reserved.find(exec[i]) != std::string::npos)
                    return std::nullopt;
                arg += exec[i];
            }
        }
        // Percent signs are resolved after quoting, for both forms of argument. A doubled sign
        // becomes one, so 100%% reads as 100%, while %f or a lone sign at the end is refused.
        std::string plain;
        for (std::size_t k = 0; k < arg.size(); ++k) {
            if (arg[k] == '%') {
                if (k + 1 >= arg.size() || arg[k + 1] != '%')
                    return std::nullopt;
                ++k;
            }
            plain += arg[k];
        }
        args.push_back(plain);
    }
    return args;
}

// The raw lines are kept beside the parsed values so that a test can check the group header, which
// has no key.
struct DesktopEntry {
    std::vector<std::string> lines;
    std::map<std::string, std::string> values; // unescaped
};

// Accepts only a header line followed by key=value lines. A blank line after the header makes the
// whole entry unreadable, since it has no equals sign. A repeated key keeps its last value.
std::optional<DesktopEntry> ReadEntry(const std::string& path) {
    std::string text = testenv::ReadFile(path);
    // Demanding a final newline also guarantees that the search for a line end in the loop below
    // succeeds for every line.
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    DesktopEntry entry;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // The unsigned type matters: as signed char, UTF-8 bytes from 0x80 up would be negative
        // and pass for control characters. A tab or newline from a path must already be escaped
        // here.
        for (unsigned char c : line)
            if (c < 0x20 || c == 0x7F)
                return std::nullopt;
        entry.lines.push_back(line);
        if (entry.lines.size() == 1)
            continue;
        // Splits at the first equals sign, so the value may hold more of them.
        std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        std::optional<std::string> value = UnescapeString(line.substr(equals + 1));
        if (!value)
            return std::nullopt;
        entry.values[line.substr(0, equals)] = *value;
    }
    return entry;
}

// The name becomes the suffix of the generated test's name, so it must be made of letters, digits
// or underscores and differ from row to row.
struct PathRow {
    std::string name;
    std::string path;
};

class RunKeyMirror : public ::testing::TestWithParam<PathRow> {};

TEST_P(RunKeyMirror, ExecNamesThePathAsOneArgument) {
    const std::string& path = GetParam().path;
    ASSERT_EQ(SetRunValue(kRunKey, "velmora", path), ERROR_SUCCESS);

    std::optional<DesktopEntry> entry = ReadEntry(EntryPath("velmora"));
    ASSERT_TRUE(entry) << testenv::ReadFile(EntryPath("velmora"));
    EXPECT_EQ(entry->lines.front(), "[Desktop Entry]");
    // Indexing the map gives an empty string for an absent key, so a missing line shows up as a
    // failed comparison.
    EXPECT_EQ(entry->values["Type"], "Application");
    EXPECT_EQ(entry->values["Name"], "velmora");
    EXPECT_EQ(entry->values["X-GNOME-Autostart-enabled"], "true");
    // Undoes the two layers in order: ReadEntry has removed the string escapes, and SplitExec
    // removes the quoting. For a dollar sign the file holds two backslashes and the sign, the
    // first step leaves one backslash, the second none. A single backslash in the path takes four
    // in the file.
    std::optional<std::vector<std::string>> args = SplitExec(entry->values["Exec"]);
    ASSERT_TRUE(args) << "Exec breaks the quoting rules: " << entry->values["Exec"];
    // Comparing the whole list also catches a path with blanks that falls apart into several
    // arguments.
    EXPECT_EQ(*args, std::vector<std::string>{path});
    // The same program, unquoted, so that the session skips the entry once it is removed.
    EXPECT_EQ(entry->values["TryExec"], path);
}

// The texts are C++ literals, so "back\\slash" holds one backslash. The Backslashes row ends in
// one on purpose: left unescaped, it would swallow the closing quote of Exec.
INSTANTIATE_TEST_SUITE_P(Paths, RunKeyMirror,
                         ::testing::ValuesIn(std::vector<PathRow>{
                             {"Plain", "/opt/velmora/bin/velmora"},
                             {"Blanks", "/home/u/My Programs/velmora app"},
                             {"DoubleQuotes", "/home/u/say \"hi\"/velmora"},
                             {"Dollar", "/home/u/$HOME/${x}/velmora"},
                             {"Backslashes", "/home/u/back\\slash\\\\two/velmora\\"},
                             {"BacktickAndPercent", "/home/u/`id`/100%/%f %%/velmora"},
                             {"ShellCharacters", "/home/u/a;b&c|d<e>f*g?h#i(j)k~'l'/velmora"},
                             {"TabAndNewline", "/home/u/tab\there/new\nline/velmora"},
                             {"Utf8", "/home/u/\xe4\xb8\xad\xe6\x96\x87/velmora"},
                             {"Everything", "/a b/\"q\"/$x/\\\\/`/%%/ \t/velmora"},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST(RunKeyMirrorTest, EntryPassesTheDesktopFileValidatorWhenInstalled) {
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    ASSERT_EQ(SetRunValue(kRunKey, "velmora", "/a b/\"q\"/$x/\\\\/`/%%/velmora"), ERROR_SUCCESS);
    // The validator's output goes to stderr, where it appears beside the test's own messages.
    std::string command = "desktop-file-validate '" + EntryPath("velmora") + "' >&2";
    int status = std::system(command.c_str());
    // The result of system is a wait status, so the exit code means something only after a normal
    // exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << testenv::ReadFile(EntryPath("velmora"));
}

TEST(RunKeyMirrorTest, DeletingTheValueRemovesTheEntryAndNothingElse) {
    ASSERT_EQ(SetRunValue(kRunKey, "velmora", "/opt/v"), ERROR_SUCCESS);
    ASSERT_EQ(SetRunValue(kRunKey, "other", "/opt/other"), ERROR_SUCCESS);
    ASSERT_TRUE(testenv::Exists(EntryPath("velmora")));
    // Value names ignore case but file names may not, so the entry has to be found under the
    // spelling it was written with.
    EXPECT_EQ(DeleteRunValue("VELMORA"), ERROR_SUCCESS);
    EXPECT_FALSE(testenv::Exists(EntryPath("velmora")));
    EXPECT_TRUE(testenv::Exists(EntryPath("other")));
    // An entry left without its value (a crash between the two writes) goes too.
    ASSERT_TRUE(testenv::WriteFile(EntryPath("velmora"), "[Desktop Entry]\n"));
    // The value is already gone, so the deletion reports that, yet the leftover file must still be
    // removed.
    EXPECT_EQ(DeleteRunValue("velmora"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(testenv::Exists(EntryPath("velmora")));
}

TEST(RunKeyMirrorTest, RunKeyMatchesInAnyCaseAndOtherKeysAreNotMirrored) {
    ASSERT_EQ(SetRunValue("SOFTWARE\\microsoft\\WINDOWS\\currentversion\\run", "velmora", "/v"),
              ERROR_SUCCESS);
    EXPECT_TRUE(testenv::Exists(EntryPath("velmora")));
    ASSERT_EQ(SetRunValue("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "once", "/v"),
              ERROR_SUCCESS);
    ASSERT_EQ(SetRunValue("Software\\Korvath\\velmora", "InstallPath", "/v"), ERROR_SUCCESS);
    EXPECT_EQ(fs::directory_iterator(testenv::ConfigDir() + "/autostart")->path().filename(),
              "velmora.desktop");
    EXPECT_FALSE(testenv::Exists(EntryPath("once")));
    EXPECT_FALSE(testenv::Exists(EntryPath("InstallPath")));
}

TEST(RunKeyMirrorTest, UnsafeNamesAreStoredButNotMirrored) {
    // Used as file names, some of these would leave the autostart folder: "../escape" would become
    // escape.desktop one level above it.
    for (const char* name : {".", "..", "a/b", "../escape", "tab\tname"})
        EXPECT_EQ(SetRunValue(kRunKey, name, "/v"), ERROR_SUCCESS) << name;
    EXPECT_EQ(SetRunValue(kRunKey, "", "/v"), ERROR_SUCCESS); // the key's default value
    // Holds both when the folder was never made and when it exists but is empty.
    EXPECT_FALSE(fs::exists(testenv::ConfigDir() + "/autostart") &&
                 !fs::is_empty(testenv::ConfigDir() + "/autostart"));
    EXPECT_FALSE(testenv::Exists(testenv::ConfigDir() + "/escape.desktop"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    // Without a data buffer the call only tells whether the value exists and how large it is,
    // which is enough to show it was stored.
    EXPECT_EQ(RegQueryValueExA(key, "../escape", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(RunKeyMirrorTest, UnwritableAutostartPlaceStillStoresTheValue) {
    // A file where the autostart folder should be: no entry can be made.
    ASSERT_TRUE(testenv::WriteFile(testenv::ConfigDir() + "/autostart", "not a folder"));
    EXPECT_EQ(SetRunValue(kRunKey, "velmora", "/opt/v"), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    char buffer[16];
    DWORD size = sizeof buffer;
    EXPECT_EQ(
        RegQueryValueExA(key, "velmora", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer), "/opt/v");
    RegCloseKey(key);
    EXPECT_EQ(testenv::ReadFile(testenv::ConfigDir() + "/autostart"), "not a folder");
}

TEST(RunKeyMirrorTest, PathNoEntryCanCarryRemovesTheOldEntry) {
    // The entry has to exist first, otherwise its absence at the end would prove nothing.
    ASSERT_EQ(SetRunValue(kRunKey, "velmora", "/opt/v"), ERROR_SUCCESS);
    ASSERT_TRUE(testenv::Exists(EntryPath("velmora")));
    // Code page 936 bytes that are no UTF-8: a desktop entry cannot name this file.
    EXPECT_EQ(SetRunValue(kRunKey, "velmora", "/opt/\xd6\xd0/v"), ERROR_SUCCESS);
    // The new value is stored, but the old entry would still start /opt/v, so it must go. The
    // bytes fail as UTF-8 because 0xD6 opens a two-byte sequence and 0xD0 cannot continue one.
    EXPECT_FALSE(testenv::Exists(EntryPath("velmora")));
}

} // namespace
