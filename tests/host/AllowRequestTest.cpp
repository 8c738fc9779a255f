// The panel's "always allow this site" as the host takes it: a host name from outside is
// written to WhiteList.txt only when it is a plain one, and the answer says what happened.
#include "AllowRequest.h"
#include "AllowedList.h"

#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// One host name with the verdict expected for it. The name field becomes part of the test's name,
// so it holds letters and digits only and is unique in the table.
struct NameRow {
    std::string name;
    std::string host;
    bool plain;
    std::string entry; // when plain
};

void PrintTo(const NameRow& row, std::ostream* os) {
    *os << row.name;
}

class HostEntryTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(HostEntryTest, TakesOnlyPlainHostNames) {
    const NameRow& row = GetParam();
    // A marker for the output argument: a refused host must leave the caller's string as it was,
    // not cleared or half filled.
    std::string entry = "untouched";
    EXPECT_EQ(AllowRequest::HostEntry(row.host, entry), row.plain);
    EXPECT_EQ(entry, row.plain ? row.entry : "untouched");
}

std::vector<NameRow> NameRows() {
    // The longest label accepted. The row with 64 letters is one over.
    const std::string label63(63, 'a');
    // 4 labels of 63 and their dots: 255 bytes; one label shorter by two: 253.
    const std::string name253 =
        label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    // Name253 is 3 * 64 + 61 = 253 bytes. Name254 adds one letter to the last label, which at 62
    // is still short enough, so only the total length can refuse it. The Nul row gives its length
    // of 11, because a plain literal would end at the zero byte and pass as a.example.
    return {
        {"Plain", "www.example.com", true, "www.example.com"},
        {"OneLabel", "localhost", true, "localhost"},
        {"Address", "127.0.0.2", true, "127.0.0.2"},
        {"Punycode", "xn--fiqs8s.example", true, "xn--fiqs8s.example"},
        {"HyphenInside", "a-b.c--d.example", true, "a-b.c--d.example"},
        {"UpperCaseLowered", "WWW.Example.COM", true, "www.example.com"},
        {"Label63", label63 + ".example", true, label63 + ".example"},
        {"Name253", name253, true, name253},
        {"Empty", "", false, ""},
        {"Label64", std::string(64, 'a') + ".example", false, ""},
        {"Name254", name253 + "b", false, ""},
        {"EmptyLabel", "a..example", false, ""},
        {"LeadingDot", ".example", false, ""},
        {"TrailingDot", "example.com.", false, ""},
        {"LeadingHyphen", "-a.example", false, ""},
        {"TrailingHyphen", "a-.example", false, ""},
        {"Port", "a.example:8080", false, ""},
        {"User", "user@a.example", false, ""},
        {"Path", "a.example/x", false, ""},
        {"Scheme", "http://a.example", false, ""},
        {"Wildcard", "*.example", false, ""},
        {"Ipv6", "[::1]", false, ""},
        {"Blank", "a example", false, ""},
        {"Underscore", "a_b.example", false, ""},
        {"LineEnd", "a.example\r\nb.example", false, ""},
        {"Nul", std::string("a.example\0b", 11), false, ""},
        {"Escape", "a%2eexample", false, ""},
        {"NotAscii", "\xE4\xB8\xAD.example", false, ""},
    };
}

INSTANTIATE_TEST_SUITE_P(Names, HostEntryTest, ::testing::ValuesIn(NameRows()),
                         [](const auto& info) { return info.param.name; });

TEST(AllowRequestTest, CarriesTheEntryIntoTheRegisteredListAndSaysHow) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    const std::string list = testenv::InstallDir() + "/WhiteList.txt";
    ASSERT_TRUE(testenv::WriteFile(list, "kept.example\r\n"));
    // The name is lowered before it is looked up and written, so the same host in small letters is
    // found as present on the next call.
    EXPECT_EQ(AllowRequest::Carry("A.Example"), "added");
    EXPECT_EQ(AllowRequest::Carry("a.example"), "present");
    EXPECT_EQ(AllowRequest::Carry("a.example\r\nevil.example"), "failed");
    // Only the first call changed the file. The old line is kept, the new one ends in CR LF, and
    // the name with a line break in it added nothing.
    EXPECT_EQ(testenv::ReadFile(list), "kept.example\r\na.example\r\n");
}

TEST(AllowRequestTest, NoRegisteredDirectoryFails) {
    // Relies on no install path being registered when the test starts.
    EXPECT_EQ(AllowRequest::Carry("a.example"), "failed");
}

// Another user could set the list the browser receives: the folder is not used.
TEST(AllowRequestTest, AFolderOthersCanWriteInIsNotUsed) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    const std::string list = testenv::InstallDir() + "/WhiteList.txt";
    ASSERT_TRUE(testenv::WriteFile(list, "planted.example\r\n"));
    // Opened to everyone only after the list is written, so the folder's mode is the one thing
    // that differs from the working case.
    ASSERT_EQ(::chmod(testenv::InstallDir().c_str(), 0777), 0);
    EXPECT_EQ(AllowRequest::Carry("a.example"), "failed");
    // Reading refuses the folder too, so the entry already in the list is not handed out.
    EXPECT_EQ(AllowedList::Read(), std::vector<std::string>{});
    EXPECT_EQ(testenv::ReadFile(list), "planted.example\r\n");
}

TEST(AllowRequestTest, TheAnswerCarriesTheRequestsId) {
    // The id is 2 to the power of 53, far beyond 32 bits, and must come back unchanged. The answer
    // is parsed before it is compared, so key order and spacing do not matter.
    const nlohmann::json answer =
        nlohmann::json::parse(AllowRequest::Answer(9007199254740992ull, "full"));
    EXPECT_EQ(answer, (nlohmann::json{
                          {"type", "allowed"}, {"id", 9007199254740992ull}, {"result", "full"}}));
}

} // namespace
