// The host's life: messages from the extension on standard input, reports into the record
// through a queue, and the settings Velmora publishes back to the extension, served in one
// loop in which none of the three waits for another.
#pragma once

#include "ExtensionMessage.h"
#include "FrameReader.h"
#include "RecordLink.h"
#include "ReportQueue.h"
#include "SettingsMessage.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

class NativeHost {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        int input = 0;
        int output = 1;
        std::chrono::milliseconds watchInterval{200}; // a look at the record and at Velmora
        std::chrono::milliseconds retryInterval{20};  // while a report waits for the field
        std::chrono::milliseconds flushLimit{2000};   // for queued reports once input ends
        // After Velmora is seen to start, its first publication of the whole record clears
        // the text field; a report is only written once that has surely happened.
        std::chrono::milliseconds startSettle{1000};
        unsigned lockWaitMs = 50;
        std::size_t queueCapacity = ReportQueue::DefaultCapacity;
        // How long an "always allow" may wait for the list's lock or a first data folder,
        // tried again on each turn of the loop meanwhile; then it is answered "failed".
        std::chrono::milliseconds allowWait{2000};
    };

    explicit NativeHost(const Options& options);

    // Runs until the input ends, a message is broken or a termination signal comes. 0 when
    // the input ended cleanly and every report reached the record; 1 otherwise.
    int Run();

private:
    enum class Input { Open, Ended, Broken };

    Input ReadInput();
    bool HandleFrame(const std::string& payload);
    // The panel's "always allow this site": queued, and tried at once and on each turn of
    // the loop until it is done or its time is up, so that the loop never waits on the lock.
    void Allow(const ExtensionMessage::Message& message);
    // The waiting requests, in order; the new list is sent after one that added.
    void TryAllows(Clock::time_point now);
    void Watch(Clock::time_point now);
    void DeliverOne(Clock::time_point now);
    bool CanDeliver(Clock::time_point now) const;
    void Send(const SettingsMessage::Settings& settings);
    void Write(const std::string& json); // one message to the extension
    std::size_t Flush();

    Options m_options;
    FrameReader m_reader;
    ReportQueue m_queue;
    RecordLink m_record;
    bool m_outputOpen = true;
    bool m_openErrorShown = false;

    bool m_running = false;            // Velmora, at the last look
    bool m_seenStopped = false;        // this host has seen it not running
    Clock::time_point m_settledAt{};   // reports may go in from then on
    Clock::time_point m_nextAttempt{}; // the field is looked at again then
    bool m_listWanted = true;          // WhiteList.txt must be read before the next message
    bool m_watchNow = false;           // the next turn of the loop looks at once
    std::string m_listDirectory;       // where it was read from
    std::string m_listStamp;           // which version of it was read
    SettingsMessage::Settings m_current;
    std::optional<SettingsMessage::Settings> m_lastSent;

    struct PendingAllow {
        std::uint64_t id;
        std::string host;
        Clock::time_point deadline;
    };
    std::deque<PendingAllow> m_allows;
};
