/*
 * Checks the version calls against the default system, 6.1 build 7600, and against versions put in
 * place by FakeVersion. The table-driven test fills a record with a marker byte, sets its size
 * field and looks at which fields were written. A FakeVersion works for as long as its object
 * lives and can be nested, so the order of declarations and scopes decides which version a call
 * reports.
 */
#include "platform/Version.h"
#include "support/FakeVersion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct SizeRow {
    const char* name;
    DWORD size;
    BOOL expected;
};

// Only the two exact sizes are accepted. The records are 148 and 156 bytes, so "BetweenTheTwo"
// asks with 152.
const SizeRow kSizeRows[] = {
    {"BasicRecord", sizeof(OSVERSIONINFOA), TRUE},
    {"ExtendedRecord", sizeof(OSVERSIONINFOEXA), TRUE},
    {"Zero", 0, FALSE},
    {"OneShortOfBasic", sizeof(OSVERSIONINFOA) - 1, FALSE},
    {"BetweenTheTwo", sizeof(OSVERSIONINFOA) + 4, FALSE},
    {"LargerThanExtended", sizeof(OSVERSIONINFOEXA) + 4, FALSE},
};

class VersionRecordSize : public ::testing::TestWithParam<SizeRow> {};

TEST_P(VersionRecordSize, IsCheckedAndAFailureLeavesTheRecordAlone) {
    OSVERSIONINFOEXA info;
    // The marker makes an untouched field recognisable: 0xABABABAB in a DWORD, 0xABAB in a WORD.
    // The size is set afterwards, or this would overwrite it.
    std::memset(&info, 0xAB, sizeof(info));
    info.dwOSVersionInfoSize = GetParam().size;
    EXPECT_EQ(GetVersionExA(&info), GetParam().expected);
    EXPECT_EQ(info.dwOSVersionInfoSize, GetParam().size);
    if (GetParam().expected) {
        EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
        EXPECT_EQ(info.dwMajorVersion, 6u);
        EXPECT_EQ(info.dwMinorVersion, 1u);
        EXPECT_LT(std::strlen(info.szCSDVersion), sizeof(info.szCSDVersion));
    } else {
        EXPECT_EQ(info.dwPlatformId, 0xABABABABu);
    }
    // wServicePackMajor is the first field past the basic record, so it shows at once when too
    // much is written.
    if (GetParam().size == sizeof(OSVERSIONINFOA)) {
        EXPECT_EQ(info.wServicePackMajor, 0xABABu) << "wrote past the basic record";
    }
    if (GetParam().size == sizeof(OSVERSIONINFOEXA)) {
        EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, VersionRecordSize, ::testing::ValuesIn(kSizeRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GetVersionExA, NullRecordFails) {
    EXPECT_EQ(GetVersionExA(nullptr), FALSE);
}

TEST(GetVersion, PacksMajorMinorAndBuild) {
    // The low byte holds the major version 6, the next the minor 1, and the high word the build,
    // 7600 = 0x1DB0.
    EXPECT_EQ(GetVersion(), 0x1DB00106u); // 6.1, build 7600, NT family
    FakeVersion nine(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998);
    // 1998 is 0x07CE, and the top bit set for the non-NT family makes it 0x87CE; minor 10 and
    // major 4 give 0x0A04.
    EXPECT_EQ(GetVersion(), 0x87CE0A04u);
}

TEST(FakeVersion, DrivesTheOtherFamilyAndOldSystems) {
    // BasicOnly stands for a system that knows only the shorter record, so the extended size fails
    // and the basic one works.
    FakeVersion old(VER_PLATFORM_WIN32_WINDOWS, 3, 95, 0, FakeVersion::Records::BasicOnly);
    old.SetServicePack(" A ");
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    EXPECT_EQ(GetVersionExA(&ex), FALSE);
    OSVERSIONINFOA basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    ASSERT_EQ(GetVersionExA(&basic), TRUE);
    EXPECT_EQ(basic.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(basic.dwMajorVersion, 3u);
    EXPECT_EQ(basic.dwMinorVersion, 95u);
    EXPECT_STREQ(basic.szCSDVersion, " A ");
    {
        // Hides `old` until the block ends, after which the outer version must answer again.
        FakeVersion none(VER_PLATFORM_WIN32_NT, 5, 0, 2195, FakeVersion::Records::None);
        EXPECT_EQ(GetVersionExA(&basic), FALSE);
    }
    EXPECT_EQ(GetVersionExA(&basic), TRUE) << "the outer fake is back";
    EXPECT_EQ(basic.dwMajorVersion, 3u);
}

} // namespace
