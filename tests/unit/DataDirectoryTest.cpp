// The user's data folder, where the menu entry's first start puts Velmora's files.
#include "platform/DataDirectory.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct DataHomeRow {
    std::string name;
    // An empty optional removes the variable from the environment, while an empty string sets it
    // to nothing; the Unset and Empty rows need the two kept apart.
    std::optional<std::string> xdgDataHome; // unset when empty
    std::string expected;                   // "HOME" stands for the test's home folder
};

class DataDirectoryChoice : public ::testing::TestWithParam<DataHomeRow> {};

TEST_P(DataDirectoryChoice, FollowsTheXdgRules) {
    const DataHomeRow& row = GetParam();
    const std::string home = testenv::Root() + "/home";
    testenv::SetEnv("HOME", home);
    if (row.xdgDataHome)
        testenv::SetEnv("XDG_DATA_HOME", *row.xdgDataHome);
    else
        testenv::UnsetEnv("XDG_DATA_HOME");
    std::string expected = row.expected;
    // Only a value that begins with the word is rewritten: "HOME/.local/share" becomes the home
    // folder plus "/.local/share", while "/srv/data home" stays as it is.
    if (expected.rfind("HOME", 0) == 0)
        expected.replace(0, 4, home);
    EXPECT_EQ(DataDirectory::Get(), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DataDirectoryChoice,
                         ::testing::ValuesIn(std::vector<DataHomeRow>{
                             {"Absolute", "/srv/data home", "/srv/data home"},
                             {"Unset", std::nullopt, "HOME/.local/share"},
                             {"Empty", "", "HOME/.local/share"},
                             {"RelativeIsIgnored", "data", "HOME/.local/share"},
                         }),
                         [](const auto& info) { return info.param.name; });

// HOME alone is set here, and a relative one is not completed from the working directory: the
// result is the empty string, which a caller has to take as no folder.
TEST(DataDirectoryTest, RelativeHomeGivesNoFolderRatherThanOneAtTheRoot) {
    testenv::UnsetEnv("XDG_DATA_HOME");
    testenv::SetEnv("HOME", "relative/home");
    EXPECT_EQ(DataDirectory::Get(), "");
}

} // namespace
