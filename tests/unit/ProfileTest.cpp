/*
 * Exercises the INI-style profile calls on real files: nearly every case goes through one
 * option.ini in the test install folder. Tables of rows drive the parameterised tests. A read row
 * puts content in place and compares the returned value, a write row compares the whole file byte
 * for byte, and a refused row expects the file unchanged. The other tests cover listings,
 * replacement of the file, folders that are missing or locked, and a directory or FIFO where the
 * file should be. The tests count on an install folder that starts out empty, and some work in a
 * forked child, to drop root or survive a blocked open.
 */
#include "platform/Profile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string IniPath() {
    return testenv::InstallDir() + "/option.ini";
}

// The iterator gives names in no fixed order, which does not matter here: the callers expect one
// name or none. A leftover temporary file would show up as an extra name.
std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// Runs `body` where permission bits bind: directly for an ordinary user, in a child that has
// dropped to "nobody" when the tests run as root. True when `body` returned true.
bool RunWithoutPrivileges(const std::function<bool()>& body) {
    // Root passes permission checks whatever the mode bits say, so only an ordinary user can run
    // the body in this process.
    if (::geteuid() != 0)
        return body();
    // nobody must be able to reach the test folders.
    for (fs::path p = testenv::InstallDir(); p != p.root_path(); p = p.parent_path()) {
        ::chmod(p.c_str(), 0755);
        // The test root itself has been opened by the time the climb stops, and the folders above
        // it keep their modes. Folders below the install folder are not touched either, so a mode
        // that a test sets there still binds.
        if (p == fs::path(testenv::Root()))
            break;
    }
    // When root calls setuid, the real, effective and saved ids all change and there is no way
    // back, so a child makes the drop and the test process stays root. The child leaves through
    // _exit, which runs no exit handlers and does not flush the stdio buffers it inherited.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. Code 2 marks a failed drop, which the parent counts as false just like a body
        // that returned false.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only the exit code crosses back from the child. A body must therefore report through its
    // return value, since an expectation failing inside it would be recorded in the child's memory
    // alone. Death by a signal also counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One lookup and its result. `expected` leaves out the terminating zero, so its length is also the
// count the call has to return.
struct ReadRow {
    std::string name;
    std::optional<std::string> content; // no content: no file
    const char* section;
    const char* key;
    // May be null, which has to act like an empty default.
    const char* defaultValue;
    DWORD size;
    std::string expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ProfileRead, ReturnsTheValueOrTheDefault) {
    const ReadRow& row = GetParam();
    if (row.content) {
        ASSERT_TRUE(testenv::WriteFile(IniPath(), *row.content));
    }
    // Eight guard bytes follow the room the call is told about. For LongDefaultCut the size is 4
    // and the buffer 12: "abc" and its zero fill bytes 0 to 3, and bytes 4 to 11 must still be
    // '#'.
    std::string buffer(row.size + 8, '#');
    DWORD count = GetPrivateProfileStringA(row.section, row.key, row.defaultValue, buffer.data(),
                                           row.size, IniPath().c_str());
    EXPECT_EQ(count, row.expected.size());
    EXPECT_EQ(std::string(buffer.data(), count), row.expected);
    // The count leaves out the terminator, so it is at most size - 1 and this index stays within
    // the size. With a size of 1 the count is 0 and the zero is all that fits.
    EXPECT_EQ(buffer[count], '\0');
    EXPECT_EQ(buffer.substr(row.size), std::string(8, '#')) << "wrote past the buffer";
}

// In the rows about missing, unseen or ignored keys the default differs from the values in the
// file, so a lookup that strays into another section or line shows. Quotes go only as a matching
// pair: '2' becomes 2, while '2" stays whole. LoneSingleQuoteKept has one character that is both
// first and last, which must not pass for a pair.
std::vector<ReadRow> ReadRows() {
    // Longer than a 256-byte buffer can hold: LongValueCutTo255 expects the first 255 characters,
    // the last byte being taken by the zero.
    const std::string long300(300, 'w');
    return {
        {"MissingFile", std::nullopt, "GENERAL", "Startup", "1", 256, "1"},
        {"EmptyFile", "", "GENERAL", "Startup", "1", 256, "1"},
        {"MissingSection", "[OTHER]\r\nStartup=0\r\n", "GENERAL", "Startup", "1", 256, "1"},
        {"MissingKey", "[GENERAL]\r\nSaveLog=0\r\n", "GENERAL", "Startup", "1", 256, "1"},
        {"NullDefaultIsEmpty", "", "GENERAL", "Startup", nullptr, 256, ""},
        {"EmptyValueIsNotTheDefault", "[GENERAL]\r\nStartup=\r\n", "GENERAL", "Startup", "1", 256,
         ""},
        {"CrLfLines", "[GENERAL]\r\nStartup=0\r\nSaveLog=5\r\n", "GENERAL", "SaveLog", "1", 256,
         "5"},
        {"LfOnlyLines", "[GENERAL]\nStartup=0\nSaveLog=5\n", "GENERAL", "SaveLog", "1", 256, "5"},
        {"LastLineWithoutEnd", "[GENERAL]\nSaveLog=5", "GENERAL", "SaveLog", "1", 256, "5"},
        {"MixedCaseNames", "[hotKey]\r\ndisable=2\r\n", "HOTKEY", "DISABLE", "0", 256, "2"},
        {"BlanksAroundNames", "  [ GENERAL ]  \r\n\t Startup \t=  0 \t\r\n", "GENERAL", "Startup",
         "1", 256, "0"},
        {"InnerBlanksKept", "[N]\r\nWAVFILE= /a b/c d.wav \r\n", "N", "WAVFILE", "", 256,
         "/a b/c d.wav"},
        {"QuotedValueLosesQuotes", "[N]\r\nWAVFILE=\" /a b.wav \"\r\n", "N", "WAVFILE", "", 256,
         " /a b.wav "},
        {"LoneQuoteKept", "[N]\r\nWAVFILE=\"/a b.wav\r\n", "N", "WAVFILE", "", 256, "\"/a b.wav"},
        {"SingleQuotedValueLosesQuotes", "[HOTKEY]\r\nDISABLE='2'\r\n", "HOTKEY", "DISABLE", "0",
         256, "2"},
        {"SingleQuotesKeepInnerBlanks", "[N]\r\nWAVFILE=' /a b.wav '\r\n", "N", "WAVFILE", "", 256,
         " /a b.wav "},
        {"MixedQuotesKept", "[N]\r\nK='2\"\r\n", "N", "K", "", 256, "'2\""},
        {"LoneSingleQuoteKept", "[N]\r\nK='\r\n", "N", "K", "", 256, "'"},
        {"ValueHoldsEquals", "[N]\r\nK=a=b\r\n", "N", "K", "", 256, "a=b"},
        {"LineWithoutEqualsIgnored", "[N]\r\nWAVFILE\r\nK=1\r\n", "N", "WAVFILE", "dflt", 256,
         "dflt"},
        {"LineWithoutEqualsSkipped", "[N]\r\njunk line\r\nK=1\r\n", "N", "K", "", 256, "1"},
        {"DuplicateKeyFirstWins", "[G]\r\nStartup=1\r\nSTARTUP=0\r\n", "G", "startup", "", 256,
         "1"},
        {"DuplicateSectionFirstWins", "[G]\r\nA=1\r\n[g]\r\nA=2\r\n", "G", "A", "", 256, "1"},
        {"KeyOfLaterDuplicateSectionUnseen", "[G]\r\nA=1\r\n[g]\r\nB=2\r\n", "G", "B", "none", 256,
         "none"},
        {"KeyBeforeAnySectionUnseen", "A=1\r\n[G]\r\nB=2\r\n", "G", "A", "none", 256, "none"},
        {"KeyOfNextSectionUnseen", "[G]\r\nB=2\r\n[H]\r\nA=1\r\n", "G", "A", "none", 256, "none"},
        {"LongValueCutTo255", "[N]\r\nWAVFILE=" + long300 + "\r\n", "N", "WAVFILE", "", 256,
         long300.substr(0, 255)},
        {"LongDefaultCut", "", "N", "WAVFILE", "abcdef", 4, "abc"},
        {"BufferOfOne", "[N]\r\nK=abc\r\n", "N", "K", "", 1, ""},
        {"Cp936Value", "[N]\r\nWAVFILE=/\xd6\xd0\xce\xc4.wav\r\n", "N", "WAVFILE", "", 256,
         "/\xd6\xd0\xce\xc4.wav"},
        // 0xD6 0x41 and 0xD6 0x61 are two different characters, not one in two cases.
        {"Cp936TrailByteNotFolded", "[\xd6\x41]\r\nK=1\r\n", "\xd6\x61", "K", "none", 256, "none"},
        {"Cp936NameMatches", "[\xd6\x41]\r\nK=1\r\n", "\xd6\x41", "k", "none", 256, "1"},
    };
}

// The row's name becomes part of the test's name, so it has to be unique within its table and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, ProfileRead, ::testing::ValuesIn(ReadRows()),
                         [](const auto& info) { return info.param.name; });

TEST(ProfileListTest, NullKeyListsTheSectionsKeysOnceEach) {
    // The line without an equals sign is no key, and B repeats b in another case, so the section
    // lists as A and b, in the first spelling.
    ASSERT_TRUE(
        testenv::WriteFile(IniPath(), "[G]\r\nA=1\r\nnoeq\r\nb=2\r\nB=3\r\n[H]\r\nC=4\r\n"));
    char buffer[64];
    DWORD count =
        GetPrivateProfileStringA("g", nullptr, "", buffer, sizeof buffer, IniPath().c_str());
    // The count takes in the zero after each name but not the one that ends the list. Here it is
    // 4, for A, zero, b, zero, and the extra byte read is the final zero. The s suffix keeps the
    // literal from ending at its first zero.
    EXPECT_EQ(std::string(buffer, count + 1), "A\0b\0\0"s);
    count =
        GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, IniPath().c_str());
    EXPECT_EQ(std::string(buffer, count + 1), "G\0H\0\0"s);
    // A list that does not fit is cut and still ends in two zeros.
    count = GetPrivateProfileStringA("G", nullptr, "", buffer, 3, IniPath().c_str());
    // Of three bytes two go to the closing zeros, which leaves room for one character: the count
    // is size - 2.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::string(buffer, 3), "A\0\0"s);
}

// The settings store's own writes, in its order, into a file that does not exist yet.
void WriteDefaultSettings(const std::string& file) {
    const char* f = file.c_str();
    // A failed ASSERT returns from this helper only; the calling test goes on to its own checks.
    ASSERT_TRUE(WritePrivateProfileStringA("HOTKEY", "DISABLE", "0", f));
    ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "StartWithIE", "1", f));
    ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "Startup", "1", f));
    ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "SaveLog", "1", f));
    ASSERT_TRUE(WritePrivateProfileStringA("NOTIFICATION", "SOUNDPC", "1", f));
    ASSERT_TRUE(WritePrivateProfileStringA("NOTIFICATION", "SOUNDWAV", "0", f));
    ASSERT_TRUE(WritePrivateProfileStringA("NOTIFICATION", "FLASHICON", "1", f));
    // An empty value is stored as "WAVFILE=". A null pointer here would ask for the key's deletion
    // instead.
    ASSERT_TRUE(WritePrivateProfileStringA("NOTIFICATION", "WAVFILE", "", f));
}

// A new section is set off by a blank line, except when it is the first thing in the file: HOTKEY
// starts at byte 0, while GENERAL and NOTIFICATION each follow a gap.
TEST(ProfileWriteTest, NewFileHoldsSectionsAndKeysInWriteOrderWithCrLf) {
    WriteDefaultSettings(IniPath());
    EXPECT_EQ(testenv::ReadFile(IniPath()),
              "[HOTKEY]\r\nDISABLE=0\r\n"
              "\r\n"
              "[GENERAL]\r\nStartWithIE=1\r\nStartup=1\r\nSaveLog=1\r\n"
              "\r\n"
              "[NOTIFICATION]\r\nSOUNDPC=1\r\nSOUNDWAV=0\r\n"
              "FLASHICON=1\r\nWAVFILE=\r\n");
    // Rewriting the same settings changes nothing.
    const std::string first = testenv::ReadFile(IniPath());
    // Each key is found this time and set where it stands. An append instead of a replacement
    // would show as duplicate lines.
    WriteDefaultSettings(IniPath());
    EXPECT_EQ(testenv::ReadFile(IniPath()), first);
}

// One write and the whole file before and after it. A null `value` deletes the key, and a null
// `key` deletes the section.
struct WriteRow {
    std::string name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class ProfileWrite : public ::testing::TestWithParam<WriteRow> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItNames) {
    const WriteRow& row = GetParam();
    ASSERT_TRUE(testenv::WriteFile(IniPath(), row.before));
    // Each row expects success, including DeletingMissingKeyLeavesFile, where there is nothing to
    // delete.
    EXPECT_TRUE(WritePrivateProfileStringA(row.section, row.key, row.value, IniPath().c_str()));
    EXPECT_EQ(testenv::ReadFile(IniPath()), row.after);
}

// A change gives the whole file CR LF ends, as the first row shows with its LF input, whereas a
// deletion that finds nothing leaves the LF ends alone. Writes follow the same first-match rule as
// reads: in FirstDuplicateSectionChanged B is added to the first [G], although the second has a B,
// because a read would never look there. The long value has 266 characters, more than a 256-byte
// read buffer could return, and is stored uncut.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileWrite,
    ::testing::ValuesIn(std::vector<WriteRow>{
        {"UnknownKeysAndOddLinesKept",
         "; mine\n[GENERAL]\nStartup=1\nUnknown=x\njunk without equals\n[EXTRA]\nK=v\n", "GENERAL",
         "Startup", "0",
         "; mine\r\n[GENERAL]\r\nStartup=0\r\nUnknown=x\r\njunk without equals\r\n[EXTRA]\r\n"
         "K=v\r\n"},
        {"ExistingKeyOfOtherCaseChangedInPlace", "[general]\r\nstartup=1\r\nSaveLog=1\r\n",
         "GENERAL", "Startup", "0", "[general]\r\nstartup=0\r\nSaveLog=1\r\n"},
        {"FirstDuplicateKeyChanged", "[G]\r\nA=1\r\nA=2\r\n", "G", "a", "9",
         "[G]\r\nA=9\r\nA=2\r\n"},
        {"FirstDuplicateSectionChanged", "[G]\r\nA=1\r\n[G]\r\nB=2\r\n", "G", "B", "9",
         "[G]\r\nA=1\r\nB=9\r\n[G]\r\nB=2\r\n"},
        {"NewKeyEndsItsSectionBeforeTheGap", "[G]\r\nA=1\r\n\r\n[H]\r\nC=3\r\n", "G", "B", "2",
         "[G]\r\nA=1\r\nB=2\r\n\r\n[H]\r\nC=3\r\n"},
        {"NewSectionAppended", "[G]\r\nA=1\r\n", "H", "C", "3", "[G]\r\nA=1\r\n\r\n[H]\r\nC=3\r\n"},
        {"NullValueDeletesFirstKey", "[G]\r\nA=1\r\nB=2\r\nA=3\r\n", "G", "A", nullptr,
         "[G]\r\nB=2\r\nA=3\r\n"},
        {"NullKeyDeletesSection", "[G]\r\nA=1\r\n[H]\r\nB=2\r\n[I]\r\nC=3\r\n", "h", nullptr,
         nullptr, "[G]\r\nA=1\r\n[I]\r\nC=3\r\n"},
        {"DeletingMissingKeyLeavesFile", "[G]\nA=1\n", "G", "Z", nullptr, "[G]\nA=1\n"},
        {"ValueLongerThan255KeptWhole", "", "N", "WAVFILE",
         "0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef"
         "0123456789",
         "[N]\r\nWAVFILE=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
         "0123456789abcdef0123456789abcdef0123456789\r\n"},
    }),
    [](const auto& info) { return info.param.name; });

TEST(ProfileWriteTest, DeletingFromAMissingFileCreatesNothing) {
    // Deleting what is not there counts as done, for a key and for a whole section, and must not
    // leave an empty file behind.
    EXPECT_TRUE(WritePrivateProfileStringA("G", "A", nullptr, IniPath().c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("G", nullptr, nullptr, IniPath().c_str()));
    EXPECT_FALSE(testenv::Exists(IniPath()));
}

TEST(ProfileWriteTest, WrittenValuesReadBack) {
    // Blanks and two-byte characters inside the path have to come back byte for byte.
    const std::string wav = "/home/u/\xd6\xd0 \xce\xc4/alert sound.wav";
    ASSERT_TRUE(
        WritePrivateProfileStringA("NOTIFICATION", "WAVFILE", wav.c_str(), IniPath().c_str()));
    // The section exists in capitals by now, so this key must join it. The reads below use further
    // spellings of the names.
    ASSERT_TRUE(WritePrivateProfileStringA("notification", "soundwav", "1", IniPath().c_str()));
    char buffer[256];
    GetPrivateProfileStringA("Notification", "WavFile", "", buffer, 256, IniPath().c_str());
    EXPECT_EQ(std::string(buffer), wav);
    GetPrivateProfileStringA("NOTIFICATION", "SOUNDWAV", "", buffer, 256, IniPath().c_str());
    EXPECT_EQ(std::string(buffer), "1");
}

TEST(ProfileWriteTest, ReplacesTheFileAndLeavesNoTemporary) {
    WriteDefaultSettings(IniPath());
    ::chmod(IniPath().c_str(), 0600);
    struct stat before;
    ASSERT_EQ(::stat(IniPath().c_str(), &before), 0);
    // A reader that holds the old file open keeps seeing it whole.
    std::string held = testenv::InstallDir() + "/held";
    // The second link keeps the old inode in use after the replacement. That preserves the old
    // content for the check below, and it also means the new file cannot be handed the same inode
    // number, so comparing the numbers is reliable.
    ASSERT_EQ(::link(IniPath().c_str(), held.c_str()), 0);
    const std::string old = testenv::ReadFile(IniPath());

    ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "Startup", "0", IniPath().c_str()));

    struct stat after;
    ASSERT_EQ(::stat(IniPath().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "rewritten in place";
    // The replacement is a new file, so the mode has to be carried over from the old one; it does
    // not follow by itself.
    EXPECT_EQ(after.st_mode & 07777, 0600u) << "permission bits lost";
    EXPECT_EQ(testenv::ReadFile(held), old);
    // With the test's own link gone, whatever is listed beside option.ini was left by the write.
    ASSERT_EQ(::unlink(held.c_str()), 0);
    EXPECT_EQ(DirectoryEntries(testenv::InstallDir()), std::vector<std::string>{"option.ini"});
}

TEST(ProfileWriteTest, MissingDirectoryFailsAndCreatesNothing) {
    const std::string file = testenv::InstallDir() + "/gone/option.ini";
    // A write does not make missing parent folders. The listing below also catches a temporary
    // file dropped one level up.
    EXPECT_FALSE(WritePrivateProfileStringA("GENERAL", "Startup", "1", file.c_str()));
    EXPECT_FALSE(testenv::Exists(testenv::InstallDir() + "/gone"));
    EXPECT_TRUE(DirectoryEntries(testenv::InstallDir()).empty());
}

TEST(ProfileWriteTest, UnwritableDirectoryFailsAndTouchesNothing) {
    const std::string dir = testenv::InstallDir() + "/locked";
    const std::string file = dir + "/option.ini";
    ASSERT_TRUE(testenv::WriteFile(file, "[GENERAL]\r\nStartup=1\r\n"));
    // The file is writable for everybody, so a refusal cannot come from its own mode. What the
    // replacement needs is the right to create a name in the folder.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // The writer's own file, as the settings file is the user's: another user's is refused.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    // The body is true when the write is refused. The helper opens up the install folder and those
    // above it, but leaves the locked one at 0555.
    EXPECT_TRUE(RunWithoutPrivileges([&] {
        return WritePrivateProfileStringA("GENERAL", "Startup", "0", file.c_str()) == FALSE;
    }));
    EXPECT_EQ(testenv::ReadFile(file), "[GENERAL]\r\nStartup=1\r\n");
    EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"option.ini"});
    // The same writer succeeds once the directory lets it in: the refusal came from the bits.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    EXPECT_TRUE(RunWithoutPrivileges([&] {
        return WritePrivateProfileStringA("GENERAL", "Startup", "0", file.c_str()) == TRUE;
    }));
    EXPECT_EQ(testenv::ReadFile(file), "[GENERAL]\r\nStartup=0\r\n");
}

TEST(ProfileWriteTest, UnreadableFileIsNotReplaced) {
    // A directory where the file should be: it can be neither read nor replaced.
    fs::create_directory(IniPath());
    EXPECT_FALSE(WritePrivateProfileStringA("GENERAL", "Startup", "0", IniPath().c_str()));
    EXPECT_TRUE(fs::is_directory(IniPath()));
    char buffer[16];
    // The read cannot report an error of its own, so it falls back to the default.
    GetPrivateProfileStringA("GENERAL", "Startup", "d", buffer, sizeof buffer, IniPath().c_str());
    EXPECT_EQ(std::string(buffer), "d");
}

TEST(ProfileWriteTest, FifoIsNeitherWaitedOnNorReplaced) {
    ASSERT_EQ(::mkfifo(IniPath().c_str(), 0600), 0);
    // In a child with an alarm: an open that waits for a writer fails instead of hanging.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(10);
        char buffer[16] = {};
        GetPrivateProfileStringA("GENERAL", "Startup", "d", buffer, sizeof buffer,
                                 IniPath().c_str());
        // Replacing by rename would succeed on a FIFO and remove it, so the write has to refuse it
        // by its type. The parent checks that type at the end.
        const bool wrote = WritePrivateProfileStringA("GENERAL", "Startup", "0", IniPath().c_str());
        ::_exit(std::string(buffer) == "d" && !wrote ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // An open that blocks is ended by SIGALRM, and a child killed by a signal has not exited
    // normally. The exit code means something only after this check.
    ASSERT_TRUE(WIFEXITED(status)) << "the open blocked";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::symlink_status(IniPath()).type(), fs::file_type::fifo);
}

struct RefusedRow {
    std::string name;
    const char* section;
    const char* key;
    const char* value;
};

class ProfileRefusedWrite : public ::testing::TestWithParam<RefusedRow> {};

// Text that would read back as something else (another line, another key) is refused.
TEST_P(ProfileRefusedWrite, LeavesTheFileAsItWas) {
    const RefusedRow& row = GetParam();
    const std::string before = "[G]\r\nA=1\r\n";
    ASSERT_TRUE(testenv::WriteFile(IniPath(), before));
    EXPECT_FALSE(WritePrivateProfileStringA(row.section, row.key, row.value, IniPath().c_str()));
    EXPECT_EQ(testenv::ReadFile(IniPath()), before);
}

// "x\n[H]" would read back as the value x followed by a section H, and the key A=B as a key A
// holding B=1. EmptyKey is made of two blanks, which are nothing once the blanks around a name are
// dropped.
INSTANTIATE_TEST_SUITE_P(Texts, ProfileRefusedWrite,
                         ::testing::ValuesIn(std::vector<RefusedRow>{
                             {"ValueWithLineFeed", "G", "A", "x\n[H]"},
                             {"ValueWithCarriageReturn", "G", "A", "x\ry"},
                             {"KeyWithEquals", "G", "A=B", "1"},
                             {"KeyLikeASection", "G", "[H]", "1"},
                             {"EmptyKey", "G", "  ", "1"},
                             {"SectionWithBracket", "G]x", "A", "1"},
                             {"EmptySection", "", "A", "1"},
                             {"NullSection", nullptr, "A", "1"},
                         }),
                         [](const auto& info) { return info.param.name; });

} // namespace
