/*
 * Runs the host's loop between the browser's pipe and the record it shares with Velmora. Input is
 * cut into messages: a history request is answered at once, an allow request and a report each
 * join a queue of their own. Watch follows whether Velmora runs and sends the settings when they
 * have changed, while reports go into the record one at a time. The wait for input is shortened to
 * whatever is due next, so one thread does it all. At the end the allow requests are settled
 * first, then the reports are flushed.
 */
#include "NativeHost.h"

#include "AllowRequest.h"
#include "AllowedList.h"
#include "ExtensionMessage.h"
#include "FrameWriter.h"
#include "HistoryRequest.h"
#include "ReportText.h"

#include "channel/MainWindowTitle.h"
#include "platform/PipeIo.h"
#include "platform/TerminationFlag.h"
#include "platform/WindowTitleLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int Milliseconds(NativeHost::Clock::duration d) {
    // Rounded up, since a remaining 0.4 ms taken as 0 would make the loop spin until the time
    // came. Overdue times become 0, and the cap of one minute keeps the value well within an int.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60 * 1000));
}

} // namespace

NativeHost::NativeHost(const Options& options)
    : m_options(options), m_queue(options.queueCapacity) {}

int NativeHost::Run() {
    Clock::time_point now = Clock::now();
    // A first look before any input is read, so that the running state is known when the first
    // report arrives.
    Watch(now);
    Clock::time_point nextWatch = now + m_options.watchInterval;
    Input input = Input::Open;
    while (input == Input::Open && !TerminationFlag::Raised()) {
        now = Clock::now();
        if (now >= nextWatch || m_watchNow) {
            m_watchNow = false;
            Watch(now);
            nextWatch = now + m_options.watchInterval;
        }
        DeliverOne(now);
        TryAllows(now);

        // Read again, because the steps above may have waited for a lock and an old time would
        // make the wait too long.
        now = Clock::now();
        Clock::duration wait = nextWatch - now;
        // The queue shortens the wait only while delivery is possible. Otherwise its due time
        // could lie in the past and the loop would turn without a pause. Both times must have
        // passed, hence the max.
        if (!m_queue.Empty() && m_running && m_record.IsOpen())
            wait = std::min<Clock::duration>(wait, std::max(m_nextAttempt, m_settledAt) - now);
        if (!m_allows.empty())
            wait = std::min<Clock::duration>(wait, m_options.retryInterval);
        // An entry added in this turn came after the turn's look, so the next turn follows at once
        // to send the new list.
        if (m_watchNow)
            wait = Clock::duration::zero();
        switch (PipeIo::WaitReadable(m_options.input, Milliseconds(wait))) {
        case PipeIo::Wait::Readable:
            input = ReadInput();
            break;
        case PipeIo::Wait::Failed:
            std::fprintf(stderr, "velmora-host: cannot wait for standard input: %s\n",
                         std::strerror(errno));
            input = Input::Broken;
            break;
        case PipeIo::Wait::TimedOut:
        // An interrupted wait goes back to the loop's condition, where a raised termination flag
        // is seen.
        case PipeIo::Wait::Interrupted:
            break;
        }
    }

    // Asked to end: what the browser has already written is taken in too, so that those
    // reports are delivered or at least counted.
    const Clock::time_point drainEnd = Clock::now() + m_options.flushLimit;
    while (input == Input::Open && Clock::now() < drainEnd &&
           PipeIo::WaitReadable(m_options.input, 0) == PipeIo::Wait::Readable)
        input = ReadInput();

    // A request already made is still carried out if it can be, within its time and the
    // time left to end in.
    const Clock::time_point allowsEnd = Clock::now() + m_options.flushLimit;
    // Only ever shortens a deadline: with 10 s left and a flushLimit of 2 s, 2 s remain.
    for (PendingAllow& allow : m_allows)
        allow.deadline = std::min(allow.deadline, allowsEnd);
    // This loop ends, because from its deadline on a request is answered "failed" and removed.
    while (!m_allows.empty()) {
        TryAllows(Clock::now());
        if (!m_allows.empty())
            std::this_thread::sleep_for(m_options.retryInterval);
    }

    // Flush has a time limit of its own. Draining, allows and flushing may each use up flushLimit,
    // so with 1 s the end can take about 3 s.
    const std::size_t undelivered = Flush();
    if (undelivered > 0)
        std::fprintf(stderr,
                     "velmora-host: %zu report(s) not delivered: Velmora did not take them "
                     "in time\n",
                     undelivered);
    // A closed output does not count as a failure here; broken input and undelivered reports do.
    return input != Input::Broken && undelivered == 0 ? 0 : 1;
}

NativeHost::Input NativeHost::ReadInput() {
    char buffer[64 * 1024];
    const long count = PipeIo::ReadSome(m_options.input, buffer, sizeof buffer);
    if (count < 0) {
        // Nothing was read, but the stream has not ended either, so the loop waits again.
        if (errno == EINTR || errno == EAGAIN)
            return Input::Open;
        std::fprintf(stderr, "velmora-host: cannot read standard input: %s\n",
                     std::strerror(errno));
        return Input::Broken;
    }
    if (count == 0) {
        // An end between two messages is the normal close; inside one it is an error.
        if (m_reader.HasPartial()) {
            std::fprintf(stderr, "velmora-host: protocol error: the input ended inside a "
                                 "message (cut short)\n");
            return Input::Broken;
        }
        return Input::Ended;
    }
    m_reader.Feed(buffer, static_cast<std::size_t>(count));
    // Every whole message is taken out now. One left in the reader would not make the descriptor
    // readable, and would lie there until more input came.
    for (;;) {
        std::string payload;
        switch (m_reader.Next(payload)) {
        case FrameReader::Result::Frame:
            if (!HandleFrame(payload))
                return Input::Broken;
            break;
        case FrameReader::Result::TooLong:
            std::fprintf(stderr,
                         "velmora-host: protocol error: a message of %u bytes is longer "
                         "than the limit of %u bytes\n",
                         m_reader.AnnouncedLength(), FrameReader::MaxLength);
            return Input::Broken;
        case FrameReader::Result::NeedMore:
            return Input::Open;
        }
    }
}

// False is kept for a message that cannot be parsed, and ends the input. An empty address or a
// full queue costs a report at most, and reading goes on.
bool NativeHost::HandleFrame(const std::string& payload) {
    ExtensionMessage::Message message;
    std::string error;
    if (!ExtensionMessage::Parse(payload, message, error)) {
        std::fprintf(stderr, "velmora-host: protocol error: %s\n", error.c_str());
        return false;
    }
    if (message.type == ExtensionMessage::Type::Allow) {
        Allow(message);
        return true;
    }
    if (message.type == ExtensionMessage::Type::History) {
        // Read beside Velmora, whether it runs or not: Log.txt is all the answer needs.
        Write(HistoryRequest::Serve(message.id, FrameReader::MaxLength));
        return true;
    }
    std::string text = ReportText::FromUtf8(message.url);
    // Tested after the conversion, because the converted text is what goes into the record.
    if (text.empty()) {
        // The field cannot hold an empty report: empty means "none waiting".
        std::fprintf(stderr, "velmora-host: a report with an empty address was ignored\n");
        return true;
    }
    std::string dropped;
    if (!m_queue.Push(std::move(text), dropped))
        std::fprintf(stderr,
                     "velmora-host: %zu reports are waiting for Velmora; the oldest was "
                     "dropped\n",
                     m_queue.Size());
    return true;
}

void NativeHost::Allow(const ExtensionMessage::Message& message) {
    const Clock::time_point now = Clock::now();
    // Queued even if it could be carried out at once, so that an older request still waiting keeps
    // its turn. The call below then answers it without delay when nothing is in the way.
    m_allows.push_back({message.id, message.host, now + m_options.allowWait});
    TryAllows(now);
}

void NativeHost::TryAllows(Clock::time_point now) {
    while (!m_allows.empty()) {
        const PendingAllow& allow = m_allows.front();
        std::string result = AllowRequest::TryCarry(allow.host);
        if (result.empty()) {
            if (now < allow.deadline)
                return; // the ones behind it wait too, so that answers keep their order
            // Out of time: the empty result becomes a real one, so that the extension is not left
            // waiting for an answer.
            result = "failed";
        }
        if (result == "failed")
            std::fprintf(stderr, "velmora-host: the site was not added to the allowed list\n");
        Write(AllowRequest::Answer(allow.id, result));
        // Comes after the last use of allow, which refers to the element removed here.
        m_allows.pop_front();
        // The extension learns the new list at once, not at the next look.
        if (result == "added") {
            // The first flag makes Watch read the file whatever its stamp says; the second brings
            // that look forward.
            m_listWanted = true;
            m_watchNow = true;
        }
    }
}

void NativeHost::Watch(Clock::time_point now) {
    const bool running = WindowTitleLock::IsTaken(MainWindowTitle);
    if (!m_record.IsOpen()) {
        std::string error;
        // The opening is tried again at each look, but its error is printed once only.
        if (!m_record.Open(error) && !m_openErrorShown) {
            std::fprintf(stderr, "velmora-host: %s; will try again\n", error.c_str());
            m_openErrorShown = true;
        }
    }
    const bool wasRunning = m_running;
    if (running && !wasRunning) {
        // The settling time applies only to a start seen during this run. Seen stopped at second 0
        // and running at second 5, with a startSettle of 2 s, Velmora gets reports from second 7.
        // If it already ran at the first look, they may go at once.
        m_settledAt = m_seenStopped ? now + m_options.startSettle : now;
        m_listWanted = true;
        m_lastSent.reset(); // a new copy of Velmora gets its first message in any case
    }
    if (!running)
        m_seenStopped = true;
    m_running = running;

    RecordLink::Published published;
    if (!m_record.Look(published, m_options.lockWaitMs))
        return; // the next look will tell
    m_current.disabled = published.disabled;
    m_current.hotkeyIndex = published.hotkeyIndex;
    m_current.running = running;
    if (published.listReloaded)
        m_listWanted = true;

    if (running) {
        // The file is looked up only if no read is due anyway.
        if (!m_listWanted && AllowedList::Stamp(m_listDirectory) != m_listStamp)
            m_listWanted = true;
        if (m_listWanted) {
            // Stamped before and after: a file replaced while it was read is read again at
            // the next look.
            const std::string before = AllowedList::Stamp(m_listDirectory);
            m_current.allowed = AllowedList::Read(m_listDirectory);
            m_listStamp = AllowedList::Stamp(m_listDirectory);
            // The first stamp belongs to the directory of the previous read. While that is still
            // empty the stamp is empty too, so once a file is found the two differ and the list is
            // read once more at the next look.
            m_listWanted = before != m_listStamp;
        }
        // Compares the content, so a list that was read again but came out the same sends nothing.
        if (!m_lastSent || *m_lastSent != m_current)
            Send(m_current);
    } else if (wasRunning) {
        Send(m_current); // as Velmora left the record: after a clean exit, blocking off
    }
}

bool NativeHost::CanDeliver(Clock::time_point now) const {
    // Run repeats these conditions when it works out its wait. A change to one place needs the
    // same change in the other, or the loop sleeps past a delivery or spins.
    return !m_queue.Empty() && m_running && m_record.IsOpen() && now >= m_settledAt &&
           now >= m_nextAttempt;
}

void NativeHost::DeliverOne(Clock::time_point now) {
    if (!CanDeliver(now))
        return;
    // Set before the attempt and whatever comes of it, so successful writes are spaced out as
    // well: at 100 ms, five waiting reports need at least 400 ms.
    m_nextAttempt = now + m_options.retryInterval;
    // The report leaves the queue only once written; until then it stays in front and the order
    // holds.
    if (m_record.TryPut(m_queue.Front(), m_options.lockWaitMs) == RecordLink::Put::Written)
        m_queue.Pop();
}

void NativeHost::Send(const SettingsMessage::Settings& settings) {
    // Remembered even if the output is closed or the write fails, so that Watch does not offer the
    // same settings again at each look.
    m_lastSent = settings;
    if (!m_outputOpen)
        return;
    std::size_t kept = 0;
    const std::string json = SettingsMessage::Build(settings, FrameReader::MaxLength, kept);
    if (kept < settings.allowed.size())
        std::fprintf(stderr,
                     "velmora-host: the allowed list was cut to %zu of %zu entries to fit "
                     "one message\n",
                     kept, settings.allowed.size());
    Write(json);
}

void NativeHost::Write(const std::string& json) {
    if (!m_outputOpen)
        return;
    if (!FrameWriter::Write(m_options.output, json)) {
        std::fprintf(stderr, "velmora-host: cannot write to standard output: %s\n",
                     std::strerror(errno));
        // Final for this run: later answers and settings are dropped in silence, while reports
        // still go to Velmora.
        m_outputOpen = false;
    }
}

std::size_t NativeHost::Flush() {
    const Clock::time_point deadline = Clock::now() + m_options.flushLimit;
    // Due at once, since the running state known so far may be old. The looks then go on, so a
    // Velmora that starts within the limit can still take the reports.
    Clock::time_point nextWatch = Clock::now();
    while (!m_queue.Empty()) {
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        if (now >= nextWatch) {
            Watch(now);
            nextWatch = now + m_options.watchInterval;
        }
        DeliverOne(now);
        std::this_thread::sleep_for(
            std::min<Clock::duration>(m_options.retryInterval, deadline - now));
    }
    return m_queue.Size();
}
