// The history page's request as the host answers it: Log.txt from the registered data
// folder, dated, converted and bounded to one message, whether Velmora runs or not.
#include "HistoryRequest.h"
#include "HostProcess.h"
#include "Utf8.h"

#include "platform/CTime.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Report = HistoryLogReader::Report;

// Answer is called directly, without a host process. The limit of 1 << 20 bytes is far above what
// two reports need, so nothing is cut for size.
TEST(HistoryAnswerTest, CarriesTheReportsAsUtf8NewestFirst) {
    HistoryLogReader::History history;
    history.status = HistoryLogReader::Status::Read;
    // The first address ends in the GBK bytes of 中文. The second ends in 0xFF, which starts no GBK
    // character and must become U+FFFD, because a raw byte like that would make the JSON invalid.
    // The second report also has no date, which is passed on as an empty string.
    history.reports = {{"2026-12-19", "08:00:01", "http://a.example/\xD6\xD0\xCE\xC4"},
                       {"", "07:00:00", "http://b.example/\xFF"}};
    const nlohmann::json answer = nlohmann::json::parse(
        HistoryRequest::Answer(7, "read", history, "2026-12-19", 30, 1 << 20));
    EXPECT_EQ(answer.at("type"), "history");
    EXPECT_EQ(answer.at("id"), 7);
    EXPECT_EQ(answer.at("status"), "read");
    EXPECT_EQ(answer.at("today"), "2026-12-19");
    EXPECT_EQ(answer.at("days"), 30);
    EXPECT_EQ(answer.at("cut"), false);
    const nlohmann::json expected = nlohmann::json::array(
        {nlohmann::json::array({"2026-12-19", "08:00:01", Utf8(u8"http://a.example/中文")}),
         nlohmann::json::array({"", "07:00:00", Utf8(u8"http://b.example/\uFFFD")})});
    EXPECT_EQ(answer.at("reports"), expected);
}

// Report 0 is the newest and report 99 the oldest, so the numbers in the addresses show which
// reports were kept.
TEST(HistoryAnswerTest, LeavesTheOldestOffToFitTheLimitAndSaysSo) {
    HistoryLogReader::History history;
    history.status = HistoryLogReader::Status::Read;
    for (int i = 0; i < 100; ++i)
        history.reports.push_back(
            {"2026-12-19", "08:00:00", CString("http://r" + std::to_string(i) + ".example/")});
    const std::string whole = HistoryRequest::Answer(1, "read", history, "2026-12-19", 30, 1 << 20);
    EXPECT_EQ(nlohmann::json::parse(whole).at("cut"), false);

    // The limits are an exact fit, one byte too few, about half, and barely room for a few
    // reports. The literal is 200ul because the elements of the braced list must share one type,
    // here that of size().
    for (const std::size_t limit : {whole.size(), whole.size() - 1, whole.size() / 2, 200ul}) {
        const std::string text =
            HistoryRequest::Answer(1, "read", history, "2026-12-19", 30, limit);
        EXPECT_LE(text.size(), limit);
        const nlohmann::json answer = nlohmann::json::parse(text);
        const auto& reports = answer.at("reports");
        // "true" is one letter shorter than "false", so at one byte under the full size, changing
        // the flag alone would already fit. The check therefore demands that a cut answer really
        // lacks a report.
        EXPECT_EQ(answer.at("cut"), reports.size() < history.reports.size()) << limit;
        // The checks below index the first and last report, which must not happen on an empty
        // array.
        ASSERT_FALSE(reports.empty()) << limit;
        EXPECT_EQ(reports[0][2], "http://r0.example/"); // the newest stays
        // Shows that only the tail was removed: with 60 reports left the last one has to be r59.
        EXPECT_EQ(reports.back()[2], "http://r" + std::to_string(reports.size() - 1) + ".example/");
    }
    // A cut the reader made stays a cut.
    history.cut = true;
    // All the reports fit here, so the flag can only come from the history that was passed in.
    EXPECT_EQ(
        nlohmann::json::parse(HistoryRequest::Answer(1, "read", history, "2026-12-19", 30, 1 << 20))
            .at("cut"),
        true);
}

std::string History(std::uint64_t id) {
    return nlohmann::json{{"type", "history"}, {"id", id}}.dump();
}

// The header Velmora writes for the day `daysAgo` before today, local time.
std::string Header(int daysAgo) {
    std::tm day{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &day);
    // This may give zero or a negative day; mktime carries it into the month before. In a year
    // without a leap day, 3 March less 5 days is day -2, which becomes 26 February.
    day.tm_mday -= daysAgo;
    day.tm_hour = 12; // clear of a change of clocks
    return CTime(std::mktime(&day)).Format("%A, %B %d, %Y").str() + "\r\n";
}

class HistoryHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No Velmora is started by these tests, running or not.
        testenv::SetEnv("VELMORA_SETUP_PROGRAM", "/bin/true");
        ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/option.ini",
                                       "[GENERAL]\r\nStartWithIE=0\r\n"));
        // The host finds Log.txt through this registration, so each test puts its log in the same
        // folder.
        ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    }

    // Takes the next message as the answer. Silence gives a JSON null and text that does not parse
    // gives a discarded value, so the callers' is_object() check catches both.
    static nlohmann::json Ask(HostProcess& host, std::uint64_t id) {
        EXPECT_TRUE(host.Send(History(id)));
        const std::optional<std::string> message = host.Receive(5s);
        return message ? nlohmann::json::parse(*message, nullptr, false) : nullptr;
    }

    // Closing the input is how a browser ends the host. WIFEXITED is tested first, because the
    // exit code means nothing if a signal ended the process.
    static void EndsCleanly(HostProcess& host) {
        host.CloseInput();
        const std::optional<int> status = host.WaitExit(5s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << host.StandardError();
    }
};

TEST_F(HistoryHostTest, AnswersFromAPreparedLogWhileVelmoraDoesNotRun) {
    // 40 days, one report a day at noon and one more today; \xD6\xD0\xCE\xC4 is 中文.
    std::string log;
    // Written oldest day first, as a log that is appended to grows, so the answer has to reverse
    // the order.
    for (int ago = 39; ago >= 0; --ago)
        log +=
            Header(ago) + "[12:00:00] killed : http://day" + std::to_string(ago) + ".example/\r\n";
    // No header comes before this line, so it belongs to the last day written, which is today.
    log += "[12:30:00] killed : http://\xD6\xD0\xCE\xC4.example/\r\n";
    ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/Log.txt", log));

    HostProcess host(HOST_BINARY);
    ASSERT_TRUE(host.Started());
    const nlohmann::json answer = Ask(host, 42);
    ASSERT_TRUE(answer.is_object()) << host.StandardError();
    EXPECT_EQ(answer.at("id"), 42);
    EXPECT_EQ(answer.at("status"), "read");
    EXPECT_EQ(answer.at("cut"), false);
    const auto& reports = answer.at("reports");
    ASSERT_EQ(reports.size(), 31u); // today and the 29 days before, today twice
    EXPECT_EQ(reports[0][2], Utf8(u8"http://中文.example/"));
    EXPECT_EQ(reports[0][0], answer.at("today"));
    EXPECT_EQ(reports[1][2], "http://day0.example/");
    // Index 0 is today's extra report, so day k is at index k + 1 and day 29, the oldest inside
    // the 30 days, at index 30.
    EXPECT_EQ(reports[30][2], "http://day29.example/");
    // The header's line end is taken off before its date is read, leaving the bare line.
    EXPECT_EQ(reports[30][0],
              HistoryLogReader::HeaderDate(Header(29).substr(0, Header(29).size() - 2)));

    // Asked again, it reads the file again: a line Velmora appended meanwhile is there.
    ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/Log.txt",
                                   log + "[12:31:00] killed : http://new.example/\r\n"));
    const nlohmann::json again = Ask(host, 43);
    ASSERT_TRUE(again.is_object());
    EXPECT_EQ(again.at("reports")[0][2], "http://new.example/");
    EndsCleanly(host);
}

// One host answers all three requests, so the file and the registered folder must be looked up
// anew for each, and a failed lookup must not end the process.
TEST_F(HistoryHostTest, NoHistoryIsAnEmptyAnswerWithItsReasonAndThePortStaysUp) {
    HostProcess host(HOST_BINARY);
    ASSERT_TRUE(host.Started());
    nlohmann::json answer = Ask(host, 1);
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer.at("status"), "missing");
    EXPECT_TRUE(answer.at("reports").empty());

    // A directory under the log's name exists but cannot be read as a file, whichever user runs
    // the test; taking away permissions would not stop root.
    std::filesystem::create_directory(testenv::InstallDir() + "/Log.txt");
    answer = Ask(host, 2);
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer.at("status"), "unreadable");

    ASSERT_TRUE(testreg::SetInstallPath(testenv::Root() + "/gone"));
    answer = Ask(host, 3);
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer.at("status"), "no-folder");
    EXPECT_TRUE(answer.at("reports").empty());
    EndsCleanly(host);
}

TEST_F(HistoryHostTest, ARequestWithoutAWholeNumberIdIsAProtocolError) {
    // Each bad request needs a host of its own, since the first one ends the process with status
    // 1.
    for (const std::string bad :
         {R"({"type":"history"})", R"({"type":"history","id":-1})",
          R"({"type":"history","id":1.5})", R"({"type":"history","id":"1"})"}) {
        HostProcess host(HOST_BINARY);
        ASSERT_TRUE(host.Started());
        ASSERT_TRUE(host.Send(bad));
        host.CloseInput();
        const std::optional<int> status = host.WaitExit(5s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << bad;
        EXPECT_NE(host.StandardError().find("history request"), std::string::npos)
            << host.StandardError();
        // A refused request gets no answer; the reason goes to standard error only.
        EXPECT_TRUE(host.Leftover().empty());
    }
}

} // namespace
