// The messages the extension may send: every well-formed one accepted, every bad one told
// apart by what is wrong with it.
#include "ExtensionMessage.h"
#include "FrameReader.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One payload for Parse and the outcome it must have. The name becomes part of the test's name, so
// it must be unique within the table and hold only letters, digits and underscores.
struct MessageRow {
    std::string name;
    std::string payload;
    bool ok;
    std::string url;       // when ok
    // Kept to a fragment so that the wording around it may change. For a missing or mistyped
    // member the fragment is the member's name in quotes, which shows that the right member was
    // blamed.
    std::string errorPart; // when not ok: a piece of the message
};

std::vector<MessageRow> MessageRows() {
    return {
        {"Report", R"({"type":"report","url":"http://x.example/a?b=1"})", true,
         "http://x.example/a?b=1", ""},
        {"MembersInAnyOrderAndExtraOnes", R"({"url":"http://y/","extra":[1,2],"type":"report"})",
         true, "http://y/", ""},
        {"UnicodeAndEscapes",
         Utf8(u8R"({"type":"report","url":"http://例.测试/\u00e9\ud83d\ude00"})"), true,
         Utf8(u8"http://例.测试/é😀"), ""},
        {"EmptyUrlIsStillAString", R"({"type":"report","url":""})", true, "", ""},
        {"NotJson", "type=report", false, "", "not valid JSON"},
        {"EmptyPayload", "", false, "", "not valid JSON"},
        {"TrailingBytes", R"({"type":"report","url":"a"}x)", false, "", "not valid JSON"},
        {"TwoObjects", R"({"type":"report","url":"a"}{"type":"report","url":"b"})", false, "",
         "not valid JSON"},
        {"InvalidUtf8", std::string("{\"type\":\"report\",\"url\":\"\xFF\"}"), false, "",
         "not valid JSON"},
        {"Array", R"(["report","http://x/"])", false, "", "not a JSON object"},
        {"String", R"("report")", false, "", "not a JSON object"},
        {"NoType", R"({"url":"http://x/"})", false, "", "\"type\""},
        {"TypeNotString", R"({"type":1,"url":"http://x/"})", false, "", "\"type\""},
        {"UnknownType", R"({"type":"settings","url":"http://x/"})", false, "", "unknown"},
        {"TypeCaseMatters", R"({"type":"Report","url":"http://x/"})", false, "", "unknown"},
        {"NoUrl", R"({"type":"report"})", false, "", "\"url\""},
        {"UrlNumber", R"({"type":"report","url":5})", false, "", "\"url\""},
        {"UrlNull", R"({"type":"report","url":null})", false, "", "\"url\""},
        {"UrlArray", R"({"type":"report","url":["http://x/"]})", false, "", "\"url\""},
        {"DeeplyNested",
         std::string(FrameReader::MaxLength / 2, '[') +
             std::string(FrameReader::MaxLength / 2, ']'),
         false, "", "not a JSON object"},
        {"DeeplyNestedUnclosed", std::string(FrameReader::MaxLength, '['), false, "",
         "not valid JSON"},
    };
}

class ExtensionMessageTest : public ::testing::TestWithParam<MessageRow> {};

TEST_P(ExtensionMessageTest, AcceptsOnlyWellFormedReports) {
    const MessageRow& row = GetParam();
    ExtensionMessage::Message message;
    std::string error;
    // A wrong verdict ends the test here, because the checks below read either the message or the
    // error, and only the one that fits the verdict means anything.
    ASSERT_EQ(ExtensionMessage::Parse(row.payload, message, error), row.ok) << error;
    if (row.ok) {
        EXPECT_EQ(message.type, ExtensionMessage::Type::Report);
        EXPECT_EQ(message.url, row.url);
    } else {
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
}

// The lambda names each test after its row, so a failure reads as
// Messages/ExtensionMessageTest.AcceptsOnlyWellFormedReports/NoUrl instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(Messages, ExtensionMessageTest, ::testing::ValuesIn(MessageRows()),
                         [](const auto& info) { return info.param.name; });

// The panel's request: its id comes back in the answer, so it must be one a script's number
// holds exactly; its host is judged apart (AllowRequest).
struct AllowMessageRow {
    std::string name;
    std::string payload;
    bool ok;
    // Unsigned and 64 bits wide, so it holds the largest accepted id, 9007199254740992, without
    // rounding.
    std::uint64_t id;      // when ok
    std::string host;      // when ok
    std::string errorPart; // when not ok
};

// The limit is 2^53: a script's number is a double with 53 significant bits, so 9007199254740993
// would round to 9007199254740992 and the answer could no longer be matched to its request. Zero
// is an ordinary id, not a sign that the id is absent. The host "a b/c" is accepted because
// parsing only asks for a string.
std::vector<AllowMessageRow> AllowMessageRows() {
    return {
        {"Allow", R"({"type":"allow","id":7,"host":"a.example"})", true, 7, "a.example", ""},
        {"IdZeroAndAnyHostText", R"({"host":"a b/c","id":0,"type":"allow"})", true, 0, "a b/c", ""},
        {"LargestId", R"({"type":"allow","id":9007199254740992,"host":"x"})", true,
         9007199254740992ull, "x", ""},
        {"IdTooLarge", R"({"type":"allow","id":9007199254740993,"host":"x"})", false, 0, "",
         "\"id\""},
        {"IdNegative", R"({"type":"allow","id":-1,"host":"x"})", false, 0, "", "\"id\""},
        {"IdFraction", R"({"type":"allow","id":1.5,"host":"x"})", false, 0, "", "\"id\""},
        {"IdString", R"({"type":"allow","id":"1","host":"x"})", false, 0, "", "\"id\""},
        {"NoId", R"({"type":"allow","host":"x"})", false, 0, "", "\"id\""},
        {"NoHost", R"({"type":"allow","id":1})", false, 0, "", "\"host\""},
        {"HostNotString", R"({"type":"allow","id":1,"host":["x"]})", false, 0, "", "\"host\""},
        {"AllowedIsTheAnswersType", R"({"type":"allowed","id":1,"result":"added"})", false, 0, "",
         "unknown"},
    };
}

class AllowMessageTest : public ::testing::TestWithParam<AllowMessageRow> {};

TEST_P(AllowMessageTest, AcceptsOnlyWellFormedRequests) {
    const AllowMessageRow& row = GetParam();
    ExtensionMessage::Message message;
    std::string error;
    ASSERT_EQ(ExtensionMessage::Parse(row.payload, message, error), row.ok) << error;
    if (row.ok) {
        EXPECT_EQ(message.type, ExtensionMessage::Type::Allow);
        // Compared as whole numbers, so an id that went through a double on its way and lost its
        // last digit would show here.
        EXPECT_EQ(message.id, row.id);
        EXPECT_EQ(message.host, row.host);
    } else {
        // On failure the whole error is printed, since the fragment alone would not tell which
        // other complaint was made.
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, AllowMessageTest, ::testing::ValuesIn(AllowMessageRows()),
                         [](const auto& info) { return info.param.name; });

} // namespace
