// The settings message: every field as the extension reads it, cut at whole entries when the
// list would not fit.
#include "SettingsMessage.h"
#include "Utf8.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(SettingsMessageTest, CarriesEveryFieldAsTheExtensionReadsIt) {
    // The fields are set by position: disabled, hotkeyIndex, allowed, running. The entries hold a
    // non-ASCII letter, a quote and a backslash, so they come back equal only if the builder
    // escapes them properly.
    SettingsMessage::Settings settings{1, 2, {"a.example", Utf8(u8"中.example"), "x\"y\\z"}, true};
    std::size_t kept = 0;
    const std::string text = SettingsMessage::Build(settings, 1024 * 1024, kept);
    EXPECT_EQ(kept, 3u);
    const nlohmann::json json = nlohmann::json::parse(text);
    EXPECT_EQ(json.at("type"), "settings");
    EXPECT_EQ(json.at("disabled"), 1);
    EXPECT_EQ(json.at("hotkeyIndex"), 2);
    EXPECT_EQ(json.at("allowed").get<Lines>(), settings.allowed);
    EXPECT_EQ(json.at("running"), true);
}

TEST(SettingsMessageTest, NegativeAndLargeNumbersPassUnchanged) {
    // The second number is the largest a 32-bit signed int holds.
    SettingsMessage::Settings settings{-7, 2147483647, {}};
    std::size_t kept = 0;
    const nlohmann::json json =
        nlohmann::json::parse(SettingsMessage::Build(settings, 1024 * 1024, kept));
    EXPECT_EQ(json.at("disabled"), -7);
    EXPECT_EQ(json.at("hotkeyIndex"), 2147483647);
    EXPECT_TRUE(json.at("allowed").empty());
}

TEST(SettingsMessageTest, ALongListIsCutAtAWholeEntryUnderTheLimit) {
    SettingsMessage::Settings settings;
    for (int i = 0; i < 100; ++i)
        settings.allowed.push_back("entry" + std::to_string(i) + std::string(20, 'x'));
    std::size_t full = 0;
    // The size of the uncut message, measured first because the limits below are derived from it.
    const std::size_t fullSize = SettingsMessage::Build(settings, 1 << 20, full).size();
    ASSERT_EQ(full, 100u);
    // The exact size must still keep all 100 entries, and one byte less must already drop one.
    for (std::size_t limit : {fullSize, fullSize - 1, fullSize / 2, std::size_t{80}}) {
        std::size_t kept = 0;
        const std::string text = SettingsMessage::Build(settings, limit, kept);
        EXPECT_LE(text.size(), limit);
        const nlohmann::json json = nlohmann::json::parse(text);
        const Lines sent = json.at("allowed").get<Lines>();
        ASSERT_EQ(sent.size(), kept);
        // What is kept is the start of the list in its own order, not a choice of entries that
        // happen to fit.
        EXPECT_EQ(sent, Lines(settings.allowed.begin(), settings.allowed.begin() + kept));
        if (limit < fullSize) {
            EXPECT_LT(kept, 100u);
        }
        // Another entry would not have fitted.
        if (kept < 100) {
            // An entry costs its own bytes plus two quotes and a comma, hence the 3. "entry0" with
            // its 20 letters is 26 bytes long and takes 29.
            EXPECT_GT(text.size() + settings.allowed[kept].size() + 3, limit);
        }
    }
}

TEST(SettingsMessageTest, BytesThatAreNotUtf8NeverBreakTheMessage) {
    // The byte 0xFF never occurs in UTF-8, and json::parse throws on it, so it has to be replaced
    // before the message is sent. The entry keeps its place in the list.
    SettingsMessage::Settings settings{0, 0, {"ok", "bad\xFF"}};
    std::size_t kept = 0;
    const nlohmann::json json =
        nlohmann::json::parse(SettingsMessage::Build(settings, 1 << 20, kept));
    EXPECT_EQ(json.at("allowed").get<Lines>(), (Lines{"ok", Utf8(u8"bad\uFFFD")}));
}

} // namespace
