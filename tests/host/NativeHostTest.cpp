// The host's one loop run in the test's own process over two pipes, with intervals the test
// chooses, so that what comes back can be told apart by its cause: the list sent after an
// allow rather than at the next look, reports and settings that flow on while an allow waits
// for the list's lock, and an allow that waits for the first data folder.
#include "NativeHost.h"

#include "channel/ControlBlock.h"
#include "channel/MainWindowTitle.h"
#include "channel/PeerChannel.h"
#include "platform/WindowTitleLock.h"
#include "support/ChildHoldingDirectory.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Longer than any test runs: no look at the record or the list comes on the timer.
constexpr auto kNever = std::chrono::hours(1);
// Generous bounds for what must come; none of them is a figure of speed.
constexpr auto kBound = 10s;

std::string Frame(const std::string& json) {
    std::string frame(4, '\0');
    const auto length = static_cast<std::uint32_t>(json.size());
    std::memcpy(frame.data(), &length, 4);
    return frame + json;
}

std::string Allow(std::uint64_t id, const std::string& host) {
    return Frame(nlohmann::json{{"type", "allow"}, {"id", id}, {"host", host}}.dump());
}

std::string Report(const std::string& url) {
    return Frame(nlohmann::json{{"type", "report"}, {"url", url}}.dump());
}

class NativeHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(m_in), 0);
        ASSERT_EQ(::pipe(m_out), 0);
        std::string error;
        ASSERT_TRUE(m_record.Open(error)) << error;
        ASSERT_TRUE(velmora.Held());
    }
    void TearDown() override {
        holder.reset(); // a waiting allow is then carried out at once
        CloseInput();
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_in[0], m_out[0], m_out[1]})
            if (fd >= 0)
                ::close(fd);
    }

    void Start(std::chrono::milliseconds watchInterval, std::chrono::milliseconds allowWait) {
        NativeHost::Options options;
        options.input = m_in[0];
        options.output = m_out[1];
        options.watchInterval = watchInterval;
        options.allowWait = allowWait;
        m_thread = std::thread([options] { NativeHost(options).Run(); });
    }

    void Send(const std::string& bytes) {
        ASSERT_EQ(::write(m_in[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void CloseInput() {
        if (m_in[1] >= 0)
            ::close(m_in[1]);
        m_in[1] = -1;
    }

    // The next message, or null when none came within `timeout`.
    nlohmann::json Receive(Clock::duration timeout) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            if (m_buffer.size() >= 4) {
                std::uint32_t length = 0;
                std::memcpy(&length, m_buffer.data(), 4);
                if (m_buffer.size() >= 4 + std::size_t{length}) {
                    const std::string json = m_buffer.substr(4, length);
                    m_buffer.erase(0, 4 + std::size_t{length});
                    return nlohmann::json::parse(json, nullptr, false);
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return nullptr;
            pollfd readable{m_out[0], POLLIN, 0};
            if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(m_out[0], chunk, sizeof chunk);
            if (n <= 0)
                return nullptr;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // The next message of `type`; the ones before it are kept in `skipped`.
    nlohmann::json ReceiveType(const std::string& type, Clock::duration timeout,
                               std::vector<nlohmann::json>* skipped = nullptr) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            nlohmann::json message = Receive(deadline - Clock::now());
            if (message.is_null() || message.value("type", "") == type)
                return message;
            if (skipped)
                skipped->push_back(message);
        }
    }

    std::string ReportText() {
        if (m_record.Lock(5000) == PeerChannel::LockResult::TimedOut)
            return {};
        ControlBlock block{};
        m_record.Read(0, &block, sizeof block);
        m_record.Unlock();
        return std::string(block.reportText, strnlen(block.reportText, ReportTextSize));
    }
    void SetDisabled(std::int32_t disabled) {
        ASSERT_NE(m_record.Lock(5000), PeerChannel::LockResult::TimedOut);
        m_record.Write(offsetof(ControlBlock, disabled), &disabled, sizeof disabled);
        m_record.Unlock();
    }
    bool WaitForReport(const std::string& text) {
        const Clock::time_point deadline = Clock::now() + kBound;
        while (Clock::now() < deadline) {
            if (ReportText() == text)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    static std::string ListFile() { return testenv::InstallDir() + "/WhiteList.txt"; }

    WindowTitleLock velmora{MainWindowTitle};
    std::optional<ChildHoldingDirectory> holder;

private:
    int m_in[2] = {-1, -1};
    int m_out[2] = {-1, -1};
    PeerChannel m_record;
    std::thread m_thread;
    std::string m_buffer;
};

// The host looks at the list on its timer only once an hour here: the new list can only
// come because the allow added an entry.
TEST_F(NativeHostTest, TheNewListFollowsAnAllowAtOnce) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    ASSERT_TRUE(testenv::WriteFile(ListFile(), "kept.example\r\n"));
    Start(kNever, 2000ms);
    const nlohmann::json first = ReceiveType("settings", kBound);
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first.at("allowed").get<Lines>(), Lines{"kept.example"});

    Send(Allow(1, "new.example"));
    const nlohmann::json answer = ReceiveType("allowed", kBound);
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer.at("result"), "added");
    const nlohmann::json list = ReceiveType("settings", kBound);
    ASSERT_TRUE(list.is_object()) << "no list after the allow";
    EXPECT_EQ(list.at("allowed").get<Lines>(), (Lines{"kept.example", "new.example"}));
}

// Another program keeps the folder's writers' lock: ten allows wait in the loop without
// holding it up; a report sent after them reaches the record and a change of the record
// reaches the browser before any of them is answered, and once the lock is free they are
// all carried out, in order.
TEST_F(NativeHostTest, AllowsWaitingForTheLockHoldUpNeitherReportsNorSettings) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    ASSERT_TRUE(testenv::WriteFile(ListFile(), ""));
    holder.emplace(testenv::InstallDir());
    ASSERT_TRUE(holder->Holding());
    Start(200ms, std::chrono::duration_cast<std::chrono::milliseconds>(kNever));
    ASSERT_TRUE(ReceiveType("settings", kBound).is_object());

    std::string frames;
    for (int i = 1; i <= 10; ++i)
        frames += Allow(i, "site" + std::to_string(i) + ".example");
    Send(frames + Report("http://after.example/"));
    EXPECT_TRUE(WaitForReport("http://after.example/"));
    SetDisabled(1);
    std::vector<nlohmann::json> before;
    const nlohmann::json settings = ReceiveType("settings", kBound, &before);
    ASSERT_TRUE(settings.is_object());
    EXPECT_EQ(settings.at("disabled"), 1);
    EXPECT_TRUE(before.empty()) << before.front().dump();

    holder.reset();
    Lines expected;
    for (int i = 1; i <= 10; ++i) {
        const nlohmann::json answer = ReceiveType("allowed", kBound);
        ASSERT_TRUE(answer.is_object()) << i;
        EXPECT_EQ(answer.at("id"), i);
        EXPECT_EQ(answer.at("result"), "added");
        expected.push_back("site" + std::to_string(i) + ".example");
    }
    std::string content;
    for (const std::string& line : expected)
        content += line + "\r\n";
    EXPECT_EQ(testenv::ReadFile(ListFile()), content);
}

// The lock is kept past the allow's time: "failed", and the loop goes on.
TEST_F(NativeHostTest, AnAllowThatNeverHasTheLockFailsAfterItsTime) {
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    ASSERT_TRUE(testenv::WriteFile(ListFile(), "kept.example\r\n"));
    holder.emplace(testenv::InstallDir());
    ASSERT_TRUE(holder->Holding());
    Start(200ms, 300ms);
    ASSERT_TRUE(ReceiveType("settings", kBound).is_object());
    Send(Allow(7, "late.example") + Report("http://still.example/"));
    const nlohmann::json answer = ReceiveType("allowed", kBound);
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer.at("id"), 7);
    EXPECT_EQ(answer.at("result"), "failed");
    EXPECT_TRUE(WaitForReport("http://still.example/"));
    EXPECT_EQ(testenv::ReadFile(ListFile()), "kept.example\r\n");
}

// A new user's first allow, before the first start the host set going has registered the
// data folder: it waits for the folder instead of failing.
TEST_F(NativeHostTest, AnAllowBeforeAnyFolderIsRegisteredWaitsForTheFirstOne) {
    Start(200ms, std::chrono::duration_cast<std::chrono::milliseconds>(kNever));
    ASSERT_TRUE(ReceiveType("settings", kBound).is_object());
    Send(Allow(3, "first.example"));
    EXPECT_TRUE(ReceiveType("allowed", 300ms).is_null())
        << "answered before any folder was registered";
    ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
    nlohmann::json answer = ReceiveType("allowed", kBound);
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer.at("result"), "added");
    EXPECT_EQ(testenv::ReadFile(ListFile()), "first.example\r\n");
}

} // namespace
