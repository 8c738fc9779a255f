/*
 * Checks which stored install folders are accepted, and that a refused one leaves the caller's
 * path as it was. The tests put raw values into the registry and shape the folders on disk, then
 * call InstallPath::Read; writing past InstallPath::Write lets them store values that Write itself
 * would turn down. Write has to refuse a path too long for Read, while Stored hands back the value
 * without judging it. Some tests count on starting with no stored value at all.
 */
#include "settings/InstallPath.h"

#include "platform/IsWritableDirectory.h"
#include "platform/PrivateDirectory.h"
#include "platform/Registry.h"

#include "support/TestEnvironment.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Must be the key that InstallPath itself uses, since the tests store their values here directly
// and expect Read to find them.
constexpr const char* kKey = "Software\\Korvath\\velmora";

// Stores exactly the bytes given and adds no zero, so the caller decides whether the value is
// terminated. A failed assertion leaves only this function, not the test that called it.
void StoreValue(const char* name, const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void StorePath(const std::string& path) {
    // The size of a REG_SZ value counts its terminating zero, so a path of 199 bytes is stored as
    // 200.
    StoreValue("InstallPath", path + '\0');
}

// A directory below the install folder whose absolute path is exactly `length` bytes long.
std::string DirectoryOfLength(std::size_t length) {
    std::string path = testenv::InstallDir();
    // Adds names of at most 100 bytes, because a single name of several hundred would be more than
    // common file systems take. From a folder of 20 bytes to 199, the first round adds a slash and
    // 100 letters, making 121, and the second a slash and 77. A length below that of the install
    // folder adds nothing.
    while (path.size() < length) {
        const std::size_t room = length - path.size() - 1; // one byte for the slash
        std::size_t segment = std::min<std::size_t>(room, 100);
        // With room for 101, a name of 100 would leave one byte, enough for a slash alone; 99
        // leaves two, which the next round fills with "/d".
        if (room - segment == 1)
            --segment; // never leave a single byte, which no "/name" can fill
        path += '/' + std::string(segment, 'd');
    }
    fs::create_directories(path);
    return path;
}

struct Row {
    std::string name;
    // Puts the registry and the disk in shape; returns the value the read should give.
    std::function<std::optional<std::string>()> arrange;
};

// The rows are built before the tests run, so each one keeps its work in a function and touches
// the registry and the disk only inside its own test.
std::vector<Row> Rows() {
    return {
        {"KeyMissing", [] { return std::nullopt; }},
        {"ValueMissing",
         [] {
             // Creates the key with some other value in it, so that the value is missing and not
             // the key.
             StoreValue("Other", std::string("x") + '\0');
             return std::nullopt;
         }},
        {"WritableDirectory",
         [] {
             StorePath(testenv::InstallDir());
             return std::optional(testenv::InstallDir());
         }},
        {"ValueNameInOtherCase",
         [] {
             // Registry value names are compared without regard to case.
             StoreValue("installpath", testenv::InstallDir() + '\0');
             return std::optional(testenv::InstallDir());
         }},
        {"FillsTheBufferWithItsZero",
         [] {
             // 199 bytes and the zero make 200, the most that Read takes.
             const std::string dir = DirectoryOfLength(199);
             StorePath(dir);
             return std::optional(dir);
         }},
        {"OneByteTooLong",
         [] {
             // The folder really exists, so its length is the only ground for the refusal: 200
             // bytes and the zero make 201.
             StorePath(DirectoryOfLength(200));
             return std::nullopt;
         }},
        {"FarTooLong",
         [] {
             StorePath(DirectoryOfLength(900));
             return std::nullopt;
         }},
        {"EmptyValue",
         [] {
             StorePath("");
             return std::nullopt;
         }},
        {"DirectoryMissing",
         [] {
             StorePath(testenv::InstallDir() + "/gone");
             return std::nullopt;
         }},
        {"RegularFile",
         [] {
             const std::string file = testenv::InstallDir() + "/option.ini";
             testenv::WriteFile(file, "");
             StorePath(file);
             return std::nullopt;
         }},
        {"BelowARegularFile",
         [] {
             // The path goes on through a plain file, which fails in another way than a name that
             // is simply not there.
             const std::string file = testenv::InstallDir() + "/plain";
             testenv::WriteFile(file, "");
             StorePath(file + "/sub");
             return std::nullopt;
         }},
        {"LinkToDirectory",
         [] {
             // The path comes back as stored, with the link in it and not the folder it leads to.
             const std::string link = testenv::Root() + "/link";
             fs::create_directory_symlink(testenv::InstallDir(), link);
             StorePath(link);
             return std::optional(link);
         }},
        // Another user could plant links or swap the files there.
        {"EverybodyMayWrite",
         [] {
             EXPECT_EQ(::chmod(testenv::InstallDir().c_str(), 0777), 0);
             StorePath(testenv::InstallDir());
             return std::nullopt;
         }},
        {"EverybodyMayWriteWithTheStickyBit",
         [] {
             // The sticky bit keeps others from removing or renaming files that are not theirs,
             // but they can still create new ones, so the folder is refused all the same.
             EXPECT_EQ(::chmod(testenv::InstallDir().c_str(), 01777), 0);
             StorePath(testenv::InstallDir());
             return std::nullopt;
         }},
        {"LinkToAFolderEverybodyMayWrite",
         [] {
             // The write bit for others is on the folder behind the link, so the check has to
             // follow the link to see it.
             EXPECT_EQ(::chmod(testenv::InstallDir().c_str(), 0757), 0);
             const std::string link = testenv::Root() + "/link";
             fs::create_directory_symlink(testenv::InstallDir(), link);
             StorePath(link);
             return std::nullopt;
         }},
        {"OwnerOnly",
         [] {
             EXPECT_EQ(::chmod(testenv::InstallDir().c_str(), 0700), 0);
             StorePath(testenv::InstallDir());
             return std::optional(testenv::InstallDir());
         }},
    };
}

class InstallPathRead : public ::testing::TestWithParam<Row> {};

// The rows at the edge of the buffer mean something only if the helper hits its length to the
// byte, so this is checked by itself.
TEST(InstallPathReadTest, TestDirectoriesHaveTheirLength) {
    EXPECT_EQ(DirectoryOfLength(199).size(), 199u);
    EXPECT_EQ(DirectoryOfLength(200).size(), 200u);
}

TEST_P(InstallPathRead, GivesAWritableDirectoryOrLeavesThePathAlone) {
    const std::optional<std::string> expected = GetParam().arrange();
    // A known text to begin with shows whether a refused read has touched the caller's path.
    CString path("before");
    const bool ok = InstallPath::Read(path);
    if (expected) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(path.str(), *expected);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(path.str(), "before");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, InstallPathRead, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

TEST(InstallPathReadTest, ReadOnlyDirectoryIsRefused) {
    const std::string dir = testenv::InstallDir() + "/locked";
    fs::create_directory(dir);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    StorePath(dir);
    // Root may write whatever the mode bits say, so as root this folder would not count as
    // read-only; the check has to run without those rights.
    unprivileged::Run([&] {
        CString path("before");
        EXPECT_FALSE(InstallPath::Read(path));
        EXPECT_EQ(path.str(), "before");
        EXPECT_FALSE(IsWritableDirectory(dir.c_str()));
    });
    ::chmod(dir.c_str(), 0755);
    // The same directory with its bits opened is taken: the refusal came from the bits.
    unprivileged::Run([&] {
        CString path;
        EXPECT_TRUE(InstallPath::Read(path));
        EXPECT_EQ(path.str(), dir);
    });
}

// Ownership and groups can only be given away by root.
TEST(InstallPathReadTest, AFolderOfAnotherUserOrWritableByAGroupOfOthersIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    const std::string theirs = testenv::InstallDir() + "/theirs";
    const std::string shared = testenv::InstallDir() + "/shared";
    const std::string readable = testenv::InstallDir() + "/readable";
    for (const std::string& dir : {theirs, shared, readable})
        ASSERT_TRUE(fs::create_directory(dir));
    // Mode 0700 gives nobody but the owner any access, so the owner is the only ground for
    // refusing this folder.
    ASSERT_EQ(::chown(theirs.c_str(), unprivileged::kNobody, 0), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0700), 0);
    // Here the owner is root and others have no access, which leaves the group's write bit as the
    // only ground.
    ASSERT_EQ(::chown(shared.c_str(), 0, unprivileged::kNobody), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);
    // A group of others that may only read and search is no way in.
    ASSERT_EQ(::chown(readable.c_str(), 0, unprivileged::kNobody), 0);
    ASSERT_EQ(::chmod(readable.c_str(), 0750), 0);
    EXPECT_EQ(PrivateDirectory::Check(theirs), PrivateDirectory::Standing::OthersOwn);
    EXPECT_EQ(PrivateDirectory::Check(shared), PrivateDirectory::Standing::OthersMayWrite);
    EXPECT_EQ(PrivateDirectory::Check(readable), PrivateDirectory::Standing::Usable);
    for (const std::string& dir : {theirs, shared}) {
        StorePath(dir);
        CString path("before");
        EXPECT_FALSE(InstallPath::Read(path)) << dir;
        EXPECT_EQ(path.str(), "before");
    }
}

TEST(InstallPathReadTest, ValueStoredWithoutZeroIsCutAtTheBuffer) {
    // 199 bytes of path and no terminator in the store: the reader's own zero ends it.
    const std::string dir = DirectoryOfLength(199);
    // StoreValue and not StorePath, which would add the zero that has to be missing here.
    StoreValue("InstallPath", dir);
    CString path;
    ASSERT_TRUE(InstallPath::Read(path));
    EXPECT_EQ(path.str(), dir);
}

// The last check shows that the refusals come from the arguments and not from a function that says
// no to everything.
TEST(IsWritableDirectoryTest, NullAndEmptyAreNoDirectories) {
    EXPECT_FALSE(IsWritableDirectory(nullptr));
    EXPECT_FALSE(IsWritableDirectory(""));
    EXPECT_TRUE(IsWritableDirectory(testenv::InstallDir().c_str()));
}

// The second path has the greatest length that Read accepts, so this also shows that Write does
// not stop short of that limit.
TEST(InstallPathWriteTest, WrittenPathIsReadBackAndReplacesTheOneBefore) {
    const std::string first = testenv::InstallDir() + "/first";
    const std::string second = DirectoryOfLength(199);
    fs::create_directory(first);
    ASSERT_TRUE(InstallPath::Write(first));
    ASSERT_TRUE(InstallPath::Write(second));
    CString path;
    ASSERT_TRUE(InstallPath::Read(path));
    EXPECT_EQ(path.str(), second);
}

// The folder exists and is only one byte too long, and the refused Write must leave the earlier
// value in place.
TEST(InstallPathWriteTest, PathTheReadCouldNotTakeIsRefusedAndTheOldOneKept) {
    StorePath(testenv::InstallDir());
    EXPECT_FALSE(InstallPath::Fits(DirectoryOfLength(200)));
    EXPECT_FALSE(InstallPath::Write(DirectoryOfLength(200)));
    std::string stored;
    ASSERT_TRUE(InstallPath::Stored(stored));
    EXPECT_EQ(stored, testenv::InstallDir());
}

// With nothing stored the result is false and the string is left alone. An empty value gives true
// and an empty string, so only the return value tells the two apart; the 900 bytes show that the
// limit on Read does not apply here.
TEST(InstallPathStoredTest, GivesTheValueAsStoredWhateverItNames) {
    std::string stored = "before";
    EXPECT_FALSE(InstallPath::Stored(stored));
    EXPECT_EQ(stored, "before");
    // Unusable values are still there: a first start must not overwrite them.
    for (const std::string& value :
         {testenv::InstallDir() + "/gone", std::string(900, 'd'), std::string()}) {
        StorePath(value);
        ASSERT_TRUE(InstallPath::Stored(stored)) << value;
        EXPECT_EQ(stored, value);
    }
}

} // namespace
