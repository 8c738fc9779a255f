// The real velmora-host between a pipe that plays the browser and a record in the test's
// own runtime directory; the test plays Velmora by holding its title lock and emptying the
// report field as Velmora's poll does.
#include "HostProcess.h"
#include "ReportText.h"
#include "Utf8.h"

#include "channel/ControlBlock.h"
#include "channel/MainWindowTitle.h"
#include "channel/PeerChannel.h"
#include "platform/WindowTitleLock.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

std::string Report(const std::string& url) {
    return nlohmann::json{{"type", "report"}, {"url", url}}.dump();
}

// The record as the test sees it, every access under the mutex.
class Record {
public:
    Record() {
        std::string error;
        m_ok = m_channel.Open(error);
    }
    bool Ok() const { return m_ok; }

    // Runs `action` on a copy of the record taken under the mutex; what it changed goes
    // back before the mutex is released.
    template <typename Action> auto Locked(Action action) {
        struct Unlock {
            PeerChannel& channel;
            ~Unlock() { channel.Unlock(); }
        };
        struct WriteBack {
            PeerChannel& channel;
            const ControlBlock& block;
            ControlBlock before;
            ~WriteBack() {
                if (std::memcmp(&block, &before, sizeof block) != 0) {
                    EXPECT_TRUE(channel.Write(0, &block, sizeof block));
                }
            }
        };
        const PeerChannel::LockResult rc = m_channel.Lock(5000);
        EXPECT_TRUE(rc == PeerChannel::LockResult::Acquired ||
                    rc == PeerChannel::LockResult::Abandoned);
        Unlock unlock{m_channel};
        ControlBlock block{};
        EXPECT_TRUE(m_channel.Read(0, &block, sizeof block));
        WriteBack writeBack{m_channel, block, block};
        return action(&block);
    }

    std::array<unsigned char, sizeof(ControlBlock)> Bytes() {
        return Locked([](ControlBlock* block) {
            std::array<unsigned char, sizeof(ControlBlock)> bytes;
            std::memcpy(bytes.data(), block, bytes.size());
            return bytes;
        });
    }

    std::string Text() {
        return Locked([](ControlBlock* block) {
            return std::string(block->reportText, strnlen(block->reportText, ReportTextSize));
        });
    }

    // Velmora's poll: takes a waiting report and empties the field.
    std::string Take() {
        return Locked([](ControlBlock* block) {
            std::string text(block->reportText, strnlen(block->reportText, ReportTextSize));
            std::memset(block->reportText, 0, ReportTextSize);
            return text;
        });
    }

    // Plays Velmora's poll until `count` reports came or `timeout` passed.
    Lines TakeReports(std::size_t count, std::chrono::milliseconds timeout) {
        Lines taken;
        WaitFor(
            [&] {
                if (std::string text = Take(); !text.empty())
                    taken.push_back(text);
                return taken.size() >= count;
            },
            timeout);
        return taken;
    }

private:
    PeerChannel m_channel;
    bool m_ok = false;
};

class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Whatever a test does, the host may only ever start this harmless stand-in for the
        // installer's tool, which notes how it was started.
        m_marker = testenv::Root() + "/fake-setup.ran";
        m_fake = testenv::Root() + "/fake-setup";
        ASSERT_TRUE(testenv::WriteFile(
            m_fake, "#!/bin/sh\n"
                    "{ echo \"$*\"; cut -d' ' -f6 /proc/$$/stat; for f in /proc/$$/fd/*; do "
                    "readlink \"$f\"; done; } > \"$0.tmp\"; mv \"$0.tmp\" \"$0.ran\"\n"));
        fs::permissions(m_fake, fs::perms::owner_all);
        testenv::SetEnv("VELMORA_SETUP_PROGRAM", m_fake);
        ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
        ASSERT_TRUE(m_record.Ok());
    }

    std::unique_ptr<HostProcess> StartHost() {
        auto host = std::make_unique<HostProcess>(HOST_BINARY);
        EXPECT_TRUE(host->Started());
        return host;
    }

    void StartWithBrowser(bool on) {
        ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/option.ini",
                                       std::string("[GENERAL]\r\nStartWithIE=") + (on ? "1" : "0") +
                                           "\r\n"));
    }

    static nlohmann::json Settings(HostProcess& host, std::chrono::milliseconds timeout = 3s) {
        std::optional<std::string> message = host.Receive(timeout);
        if (!message)
            return nullptr;
        return nlohmann::json::parse(*message, nullptr, false);
    }

    std::string m_fake, m_marker;
    Record m_record;
};

TEST_F(HostProcessTest, AReportReachesTheEmptyField) {
    WindowTitleLock velmora("Velmora");
    ASSERT_TRUE(velmora.Held());
    auto host = StartHost();
    const std::string url = Utf8(u8"http://例子.测试/path?q=😀");
    ASSERT_TRUE(host->Send(Report(url)));
    ASSERT_TRUE(WaitFor([&] { return !m_record.Text().empty(); }, 5s));
    EXPECT_EQ(m_record.Text(), "http://\xC0\xFD\xD7\xD3.\xB2\xE2\xCA\xD4/path?q=%F0%9F%98%80");
    EXPECT_EQ(m_record.Text(), ReportText::FromUtf8(url));

    host->CloseInput();
    const std::optional<int> status = host->WaitExit(5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << host->StandardError();
    EXPECT_FALSE(testenv::Exists(m_marker)); // Velmora ran: nothing to start
}

TEST_F(HostProcessTest, ReportsWaitWhileTheFieldIsBusyAndArriveInOrder) {
    WindowTitleLock velmora("Velmora");
    m_record.Locked([](ControlBlock* block) { std::strcpy(block->reportText, "earlier"); });
    auto host = StartHost();
    Lines sent;
    for (int i = 0; i < 20; ++i) {
        sent.push_back("http://burst.example/" + std::to_string(i));
        ASSERT_TRUE(host->Send(Report(sent.back())));
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_record.Text(), "earlier"); // a waiting report is never overwritten
    Lines expected{"earlier"};
    expected.insert(expected.end(), sent.begin(), sent.end());
    EXPECT_EQ(m_record.TakeReports(expected.size(), 20s), expected);
}

// The field read straight from the record's file, without the mutex, which another process
// holds meanwhile.
std::string UnlockedText() {
    char field[ReportTextSize] = {};
    const int fd = ::open((testenv::RuntimeDir() + "/" + RecordName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<no record>";
    const ssize_t n = ::pread(fd, field, sizeof field, 0);
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof field)
               ? std::string(field, strnlen(field, sizeof field))
               : "<short record>";
}

// Another process holds the mutex: the host leaves the field alone until it is released.
TEST_F(HostProcessTest, AReportWaitsWhileAnotherProcessHoldsTheMutex) {
    WindowTitleLock velmora(MainWindowTitle);
    auto host = StartHost();
    ASSERT_TRUE(Settings(*host).is_object()); // it has seen Velmora and is serving
    ChildProcess holder(VARNEL_BINARY, {"hold-lock", "2"});
    ASSERT_EQ(holder.ReadLine(5s), "locked") << holder.StandardError();
    ASSERT_TRUE(host->Send(Report("http://held.example/")));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(UnlockedText(), "") << "written while another process held the mutex";
    ASSERT_EQ(holder.ReadLine(5s), "released") << holder.StandardError();
    EXPECT_EQ(m_record.TakeReports(1, 5s), Lines{"http://held.example/"});
}

// Another process cuts the record file to nothing: the host lives on, keeps the report and
// delivers it once the file has its size again.
TEST_F(HostProcessTest, ARecordCutShortOnlyDelaysReports) {
    WindowTitleLock velmora(MainWindowTitle);
    auto host = StartHost();
    ASSERT_TRUE(Settings(*host).is_object());
    const std::string record = testenv::RuntimeDir() + "/" + RecordName;
    ASSERT_EQ(::truncate(record.c_str(), 0), 0);
    ASSERT_TRUE(host->Send(Report("http://cut.example/")));
    std::this_thread::sleep_for(1s); // several looks at the record and tries to write
    ASSERT_FALSE(host->WaitExit(0ms)) << "the host ended: " << *host->WaitExit(0ms);
    ASSERT_EQ(::truncate(record.c_str(), sizeof(ControlBlock)), 0);
    EXPECT_EQ(m_record.TakeReports(1, 5s), Lines{"http://cut.example/"});
}

TEST_F(HostProcessTest, ReportsWaitForVelmoraAndArriveOnceItRuns) {
    StartWithBrowser(false);
    auto host = StartHost();
    ASSERT_TRUE(host->Send(Report("http://first.example/")));
    ASSERT_TRUE(host->Send(Report("http://second.example/")));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(m_record.Text(), ""); // Velmora would clear it at its start: not written yet
    EXPECT_TRUE(host->StandardError().empty()) << host->StandardError();

    WindowTitleLock velmora("Velmora");
    EXPECT_EQ(m_record.TakeReports(2, 10s),
              (Lines{"http://first.example/", "http://second.example/"}));
}

TEST_F(HostProcessTest, ARefusedRuntimeDirectoryOnlyDelaysReports) {
    StartWithBrowser(false);
    const std::string run = testenv::RuntimeDir();
    fs::permissions(run, fs::perms::group_write, fs::perm_options::add);
    auto host = StartHost();
    ASSERT_TRUE(host->Send(Report("http://kept.example/")));
    ASSERT_TRUE(WaitFor([&] { return !host->StandardError().empty(); }, 5s));
    EXPECT_NE(host->StandardError().find("will try again"), std::string::npos)
        << host->StandardError();

    fs::permissions(run, fs::perms::group_write, fs::perm_options::remove);
    WindowTitleLock velmora("Velmora");
    ASSERT_TRUE(velmora.Held());
    EXPECT_EQ(m_record.TakeReports(1, 10s), Lines{"http://kept.example/"});
}

TEST_F(HostProcessTest, SettingsFollowTheRecordTheListAndVelmoraStopping) {
    StartWithBrowser(false);
    ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/WhiteList.txt",
                                   "\xD6\xD0\xCE\xC4.example\r\n\r\nb.example\r\n"));
    m_record.Locked([](ControlBlock* block) {
        block->disabled = 0;
        block->hotkeyIndex = 2;
    });
    auto host = StartHost();
    // Nothing while Velmora has not been seen running.
    EXPECT_FALSE(host->Receive(700ms)) << host->Leftover().size();

    auto velmora = std::make_unique<WindowTitleLock>("Velmora");
    nlohmann::json message = Settings(*host);
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message.at("type"), "settings");
    EXPECT_EQ(message.at("running"), true);
    EXPECT_EQ(message.at("disabled"), 0);
    EXPECT_EQ(message.at("hotkeyIndex"), 2);
    EXPECT_EQ(message.at("allowed").get<Lines>(), (Lines{Utf8(u8"中文.example"), "b.example"}));

    m_record.Locked([](ControlBlock* block) { block->disabled = 1; });
    message = Settings(*host);
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message.at("disabled"), 1);
    EXPECT_EQ(message.at("allowed").size(), 2u);

    // A new file is seen by its time and size...
    const std::string list = testenv::InstallDir() + "/WhiteList.txt";
    ASSERT_TRUE(testenv::WriteFile(list, "c.example\r\n"));
    message = Settings(*host);
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message.at("allowed").get<Lines>(), Lines{"c.example"});

    // ...and one that hides its change by both is read when Velmora marks the list as
    // re-read; the host then acknowledges the mark.
    const fs::file_time_type written = fs::last_write_time(list);
    ASSERT_TRUE(testenv::WriteFile(list, "d.example\r\n"));
    fs::last_write_time(list, written);
    EXPECT_FALSE(host->Receive(500ms));
    m_record.Locked([](ControlBlock* block) { block->listReloaded = 1; });
    message = Settings(*host);
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message.at("allowed").get<Lines>(), Lines{"d.example"});
    EXPECT_EQ(m_record.Locked([](ControlBlock* block) { return block->listReloaded; }), 0);

    // Velmora ends: one more message with the record as it left it, then silence.
    m_record.Locked([](ControlBlock* block) { block->disabled = 1; });
    velmora.reset();
    message = Settings(*host);
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message.at("disabled"), 1);
    EXPECT_EQ(message.at("running"), false);
    m_record.Locked([](ControlBlock* block) { block->disabled = 0; });
    EXPECT_FALSE(host->Receive(700ms));
    EXPECT_TRUE(host->Leftover().empty()); // nothing but whole messages on standard output
}

std::string Allow(std::uint64_t id, const std::string& host) {
    return nlohmann::json{{"type", "allow"}, {"id", id}, {"host", host}}.dump();
}

// The panel's "always allow this site" through the real host: each request answered with its
// id, the file written only for a new plain name below the limit, and the extension told the
// new list at once. Reports keep flowing around the requests.
TEST_F(HostProcessTest, AllowRequestsAreAnsweredAndTheNewListFollows) {
    const std::string list = testenv::InstallDir() + "/WhiteList.txt";
    ASSERT_TRUE(testenv::WriteFile(list, "kept.example\r\n"));
    WindowTitleLock velmora(MainWindowTitle);
    auto host = StartHost();
    nlohmann::json message = Settings(*host);
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message.at("running"), true);
    EXPECT_EQ(message.at("allowed").get<Lines>(), Lines{"kept.example"});

    const auto answer = [&](std::uint64_t id, const std::string& name) {
        EXPECT_TRUE(host->Send(Allow(id, name)));
        const nlohmann::json reply = Settings(*host);
        EXPECT_EQ(reply.value("type", ""), "allowed") << reply.dump();
        EXPECT_EQ(reply.value("id", 0ull), id);
        return reply.value("result", "");
    };
    EXPECT_EQ(answer(1, "New.Example"), "added");
    // The host's own look at the file could send it too; HostLoop.TheNewListFollowsAnAllowAtOnce
    // tells the two apart.
    message = Settings(*host, 1s);
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message.at("allowed").get<Lines>(), (Lines{"kept.example", "new.example"}));

    EXPECT_EQ(answer(2, "new.example"), "present");
    EXPECT_EQ(answer(3, "evil.example\r\nother.example"), "failed");
    EXPECT_EQ(answer(4, "a.example:80"), "failed");
    ASSERT_TRUE(host->Send(Report("http://still.example/")));
    EXPECT_EQ(m_record.TakeReports(1, 5s), Lines{"http://still.example/"});
    EXPECT_EQ(testenv::ReadFile(list), "kept.example\r\nnew.example\r\n");

    std::string full;
    for (int i = 0; i < 99; ++i)
        full += "e" + std::to_string(i) + ".example\r\n";
    ASSERT_TRUE(testenv::WriteFile(list, full));
    EXPECT_FALSE(Settings(*host).is_null()); // the host's own look sees the new file
    EXPECT_EQ(answer(5, "late.example"), "full");
    EXPECT_EQ(testenv::ReadFile(list), full);

    host->CloseInput();
    const std::optional<int> status = host->WaitExit(5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << host->StandardError();
}

// A data folder other users can write in: its list is not sent, an allow is not written
// there, and the host says once why, however often it looks.
TEST_F(HostProcessTest, AFolderOthersCanWriteInIsNotUsedAndTheHostSaysSoOnce) {
    const std::string list = testenv::InstallDir() + "/WhiteList.txt";
    ASSERT_TRUE(testenv::WriteFile(list, "planted.example\r\n"));
    ASSERT_EQ(::chmod(testenv::InstallDir().c_str(), 0777), 0);
    WindowTitleLock velmora(MainWindowTitle);
    auto host = StartHost();
    nlohmann::json message = Settings(*host);
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message.at("allowed").get<Lines>(), Lines{});
    m_record.Locked([](ControlBlock* block) { block->listReloaded = 1; }); // read it again
    ASSERT_TRUE(host->Send(Allow(1, "a.example")));
    const nlohmann::json answer = Settings(*host);
    EXPECT_EQ(answer.value("result", ""), "failed") << answer.dump();
    EXPECT_EQ(testenv::ReadFile(list), "planted.example\r\n");

    host->CloseInput();
    ASSERT_TRUE(host->WaitExit(5s));
    const std::string said = host->StandardError();
    const std::string line = "velmora-host: the registered data folder " + testenv::InstallDir() +
                             " is not used: other users can write in it";
    const std::size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
}

TEST_F(HostProcessTest, AFullQueueDropsTheOldestReportAndSaysSo) {
    StartWithBrowser(false);
    auto host = StartHost();
    for (int i = 0; i <= 1000; ++i)
        ASSERT_TRUE(host->Send(Report("http://r" + std::to_string(i) + ".example/")));
    ASSERT_TRUE(WaitFor(
        [&] { return host->StandardError().find("oldest was dropped") != std::string::npos; }, 10s))
        << host->StandardError();
    WindowTitleLock velmora("Velmora");
    EXPECT_EQ(m_record.TakeReports(3, 10s),
              (Lines{"http://r1.example/", "http://r2.example/", "http://r3.example/"}));
}

TEST_F(HostProcessTest, TerminationDeliversWhatItCanAndEnds) {
    WindowTitleLock velmora("Velmora");
    m_record.Locked([](ControlBlock* block) { std::strcpy(block->reportText, "earlier"); });
    auto host = StartHost();
    ASSERT_TRUE(host->Send(Report("http://a.example/")));
    ASSERT_TRUE(host->Send(Report("http://b.example/")));
    ASSERT_TRUE(Settings(*host).is_object()); // it is serving
    ASSERT_EQ(::kill(host->Pid(), SIGTERM), 0);
    // The field is freed once while the host flushes: one more report gets in, the other
    // is counted as not delivered.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_record.Take(), "earlier");
    EXPECT_TRUE(WaitFor([&] { return m_record.Text() == "http://a.example/"; }, 3s))
        << m_record.Text() << " / " << host->StandardError();
    const std::optional<int> status = host->WaitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_NE(host->StandardError().find("1 report(s) not delivered"), std::string::npos)
        << host->StandardError();
}

struct BadInputRow {
    std::string name;
    std::string bytes;
    std::string stderrPart;
};

std::string Framed(const std::string& payload) {
    std::string out(4, '\0');
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    std::memcpy(out.data(), &length, 4);
    return out + payload;
}

class HostBadInputTest : public HostProcessTest,
                         public ::testing::WithParamInterface<BadInputRow> {};

TEST_P(HostBadInputTest, EndsWithAnErrorAndLeavesTheRecordAlone) {
    WindowTitleLock velmora("Velmora");
    const auto before = m_record.Bytes();
    auto host = StartHost();
    ASSERT_TRUE(host->WriteInput(GetParam().bytes));
    host->CloseInput();
    const std::optional<int> status = host->WaitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
    EXPECT_NE(host->StandardError().find(GetParam().stderrPart), std::string::npos)
        << host->StandardError();
    EXPECT_EQ(m_record.Text(), "");
    auto after = m_record.Bytes();
    EXPECT_EQ(std::memcmp(before.data(), after.data(), after.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostBadInputTest,
    ::testing::Values(
        BadInputRow{"TooLong", std::string("\x01\x00\x10\x00", 4) + "{", "longer than the limit"},
        BadInputRow{"HeaderCutShort", std::string("\x08\x00", 2), "cut short"},
        BadInputRow{"BodyCutShort", std::string("\x40\x00\x00\x00", 4) + "{\"type\"", "cut short"},
        BadInputRow{"NotJson", Framed("report http://x/"), "not valid JSON"},
        BadInputRow{"UnknownType", Framed(R"({"type":"hello","url":"http://x/"})"), "unknown"},
        BadInputRow{"UrlNotAString", Framed(R"({"type":"report","url":42})"), "\"url\""}),
    [](const auto& info) { return info.param.name; });

TEST_F(HostProcessTest, ReportsNobodyTookAreCountedWhenTheInputEnds) {
    StartWithBrowser(false);
    auto host = StartHost();
    ASSERT_TRUE(host->Send(Report("http://a.example/")));
    ASSERT_TRUE(host->Send(Report("http://b.example/")));
    host->CloseInput();
    const std::optional<int> status = host->WaitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
    EXPECT_NE(host->StandardError().find("2 report(s) not delivered"), std::string::npos)
        << host->StandardError();
    EXPECT_EQ(m_record.Text(), "");
}

struct StartRow {
    std::string name;
    bool running;
    std::optional<bool> setting; // nullopt: option.ini without the key
    bool started;
};

class HostStartTest : public HostProcessTest, public ::testing::WithParamInterface<StartRow> {};

TEST_P(HostStartTest, StartsVelmoraDetachedOnlyWhenAsked) {
    const StartRow& row = GetParam();
    if (row.setting) {
        StartWithBrowser(*row.setting);
    } else {
        ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/option.ini",
                                       "[GENERAL]\r\nStartup=1\r\n"));
    }
    std::unique_ptr<WindowTitleLock> velmora;
    if (row.running)
        velmora = std::make_unique<WindowTitleLock>("Velmora");
    auto host = StartHost();
    if (row.started) {
        ASSERT_TRUE(WaitFor([&] { return testenv::Exists(m_marker); }, 5s))
            << host->StandardError();
        std::istringstream lines(testenv::ReadFile(m_marker));
        std::string args, session;
        std::getline(lines, args);
        EXPECT_EQ(args, "start") << "not started as the menu entry starts it";
        std::getline(lines, session);
        EXPECT_NE(session, std::to_string(::getsid(0))) << "not in a session of its own";
        std::string target;
        while (std::getline(lines, target)) {
            EXPECT_EQ(target.rfind("pipe:", 0), std::string::npos) << target;
            EXPECT_EQ(target.find("Varnel"), std::string::npos) << target;
        }
    } else {
        // The decision is taken before the host serves anything; once it answers input the
        // stand-in would long have been started.
        host->CloseInput();
        ASSERT_TRUE(host->WaitExit(10s));
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(testenv::Exists(m_marker));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostStartTest,
                         ::testing::Values(StartRow{"NotRunningSettingMissing", false, std::nullopt,
                                                    true},
                                           StartRow{"NotRunningOn", false, true, true},
                                           StartRow{"NotRunningOff", false, false, false},
                                           StartRow{"RunningOn", true, true, false}),
                         [](const auto& info) { return info.param.name; });

} // namespace
