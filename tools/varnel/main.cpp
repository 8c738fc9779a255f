// varnel: a command-line peer that plays the browser-side component of the shared record.
#include "RecordPrinter.h"
#include "TextCodec.h"

#include "channel/ControlBlock.h"
#include "channel/ControlBlockReader.h"
#include "channel/PeerChannel.h"
#include "platform/Kernel.h"

#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr char Usage[] =
    "usage: varnel COMMAND [OPTIONS]\n"
    "\n"
    "Plays the browser-side component of Velmora's shared record (section \"Varnel\",\n"
    "mutex \"VarnelMutex\" in the per-user runtime directory).\n"
    "\n"
    "commands:\n"
    "  report TEXT [--timeout SECONDS] [--raw]\n"
    "        wait until the record's report text is empty, then write TEXT into it\n"
    "        (converted to code page 936; --raw writes the bytes unchanged). TEXT must\n"
    "        be 1 to 199 bytes. Default time-out: 10 seconds.\n"
    "  show [--json] [--timeout SECONDS]\n"
    "        print every field of the record, read under the mutex\n"
    "  watch [--interval MS] [--json]\n"
    "        print the record each time it changes, until interrupted (default 200 ms)\n"
    "  hold-lock SECONDS\n"
    "        take the mutex, print \"locked\", hold it, release it and exit\n"
    "  die-holding-lock\n"
    "        take the mutex, print \"locked\" and exit without releasing it\n"
    "  --help\n"
    "        this text\n";

constexpr double DefaultTimeoutSeconds = 10.0;
// Pause between two looks at the report field, spent with the mutex released.
constexpr DWORD RecheckMilliseconds = 20;

// Written by the signal handler and polled by Watch; volatile sig_atomic_t is a type a handler may
// set.
volatile std::sig_atomic_t g_stop = 0;

int Fail(const std::string& message) {
    std::fprintf(stderr, "varnel: %s\n", message.c_str());
    return 1;
}

// Misuse exits with 2 and prints the usage text, so a script can tell it from a failed run, which
// exits with 1.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "varnel: %s\n\n%s", message.c_str(), Usage);
    return 2;
}

// Seconds as a decimal number, at least 0 and small enough for a wait in milliseconds.
bool ParseSeconds(const char* text, DWORD& milliseconds) {
    char* end = nullptr;
    double seconds = std::strtod(text, &end);
    // An unmoved end means no number was found, and a leftover character refuses input such as
    // "5s". strtod also accepts "inf" and "nan", hence the finiteness test. The cap of 30 days is
    // 2592000000 ms, which fits an unsigned 32-bit value but not a signed one.
    if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 3600.0 * 24 * 30)
        return false;
    milliseconds = static_cast<DWORD>(std::llround(seconds * 1000.0));
    return true;
}

bool ParseMilliseconds(const char* text, DWORD& milliseconds) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // strtol clamps an overflowing number to the limits of long, so the range test refuses it
    // without a look at errno. Zero is refused because Watch would then poll without a pause.
    if (end == text || *end != '\0' || value < 1 || value > 3600L * 1000)
        return false;
    milliseconds = static_cast<DWORD>(value);
    return true;
}

struct Options {
    std::vector<std::string> operands;
    DWORD timeout = static_cast<DWORD>(DefaultTimeoutSeconds * 1000);
    DWORD interval = 200;
    bool json = false;
    bool raw = false;
};

// Options may stand anywhere after the command; "--" ends them.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Only a leading "--" marks an option, so "-5" or a lone "-" is an operand. A report text
        // that itself starts with "--" has to follow a separate "--".
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            options.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--raw") {
            options.raw = true;
        } else if (arg == "--timeout" || arg == "--interval") {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            // Stepping i takes the value out of the scan. In "--timeout --json" the second word is
            // therefore read as the number and refused.
            const char* value = argv[++i];
            bool ok = arg == "--timeout" ? ParseSeconds(value, options.timeout)
                                         : ParseMilliseconds(value, options.interval);
            if (!ok) {
                error = "bad value for " + arg + ": " + value;
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

// An abandoned mutex still counts as acquired, so callers carry on after this note and must unlock
// as usual. It goes to standard error to keep the printed records clean for a reader of standard
// output.
void NoteAbandoned(PeerChannel::LockResult result) {
    if (result == PeerChannel::LockResult::Abandoned)
        std::fprintf(stderr,
                     "varnel: the previous owner of the mutex died holding it; taken over\n");
}

// Copies the whole record in one hold of the mutex and decodes the copy after unlocking, so the
// fields belong to one moment and the other side is kept waiting only for the copy. The two early
// returns come before the lock is owned and so must not unlock.
bool Snapshot(PeerChannel& channel, DWORD timeout, ControlBlockReader::Fields& fields,
              std::string& error) {
    PeerChannel::LockResult result = channel.Lock(timeout);
    if (result == PeerChannel::LockResult::TimedOut) {
        error = "timed out waiting for the mutex";
        return false;
    }
    if (result == PeerChannel::LockResult::Failed) {
        error = "waiting for the mutex failed";
        return false;
    }
    NoteAbandoned(result);
    unsigned char bytes[sizeof(ControlBlock)];
    const bool read = channel.Read(0, bytes, sizeof bytes);
    channel.Unlock();
    if (!read) {
        error = "the record file is shorter than the record";
        return false;
    }
    return ControlBlockReader::Read(bytes, sizeof bytes, fields);
}

// Checks the text first, then repeats lock, look, unlock and sleep until the field is empty or the
// time is up. Every path that got the lock releases it before returning or sleeping.
int Report(PeerChannel& channel, const Options& options) {
    if (options.operands.size() != 1)
        return UsageError("report needs exactly one TEXT");
    std::string text;
    std::string error;
    if (options.raw)
        text = options.operands[0];
    else if (!TextCodec::ToCodePage936(options.operands[0], text, error))
        return Fail(error);
    if (text.empty())
        return Fail("an empty text is no report");
    // The size that counts is the one after conversion: 100 Chinese characters of three UTF-8
    // bytes each shrink from 300 bytes to 200 in code page 936. The limit is one below the field
    // size so that a terminating zero always remains.
    if (text.size() >= ReportTextSize)
        return Fail("the text is " + std::to_string(text.size()) +
                    " bytes; the field holds at most " + std::to_string(ReportTextSize - 1));

    using Clock = std::chrono::steady_clock;
    // One deadline covers both the wait for the mutex and the wait for an empty field. The steady
    // clock keeps it unaffected by changes to the system time.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeout);
    for (;;) {
        // Each round waits only for what is left, for example 9980 ms of 10000 after 20 ms. Once
        // the deadline has passed the difference is negative and would turn into a huge unsigned
        // wait, so it is raised to 0.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        PeerChannel::LockResult result =
            channel.Lock(static_cast<DWORD>(std::max<long long>(0, left.count())));
        if (result == PeerChannel::LockResult::TimedOut)
            return Fail("timed out waiting for the mutex; another process holds it");
        if (result == PeerChannel::LockResult::Failed)
            return Fail("waiting for the mutex failed");
        NoteAbandoned(result);
        // Only an empty field may be written: the control centre has not handled the last
        // report otherwise.
        char first = 0;
        // The report text lies at offset 0 of the record, and a zero first byte means it is empty.
        if (!channel.Read(0, &first, 1)) {
            channel.Unlock();
            return Fail("the record file is shorter than the record");
        }
        if (first == 0) {
            std::string field = text;
            // Writing the full width with zeros behind the text clears whatever an earlier, longer
            // report left there. The write happens in the same hold of the mutex as the check, so
            // no other process that respects the mutex can fill the field in between.
            field.resize(ReportTextSize, '\0');
            const bool written = channel.Write(0, field.data(), field.size());
            channel.Unlock();
            return written ? 0 : Fail("the record file is shorter than the record");
        }
        channel.Unlock();
        // Tested after an attempt, not before, so even "--timeout 0" looks at the field once and
        // writes if it is empty.
        if (Clock::now() >= deadline)
            return Fail("timed out: the previous report has not been handled (reportText is "
                        "not empty)");
        Sleep(RecheckMilliseconds);
    }
}

int Show(PeerChannel& channel, const Options& options) {
    if (!options.operands.empty())
        return UsageError("show takes no operand");
    ControlBlockReader::Fields fields;
    std::string error;
    if (!Snapshot(channel, options.timeout, fields, error))
        return Fail(error);
    std::string out = options.json ? RecordPrinter::Json(fields) : RecordPrinter::Plain(fields);
    std::fputs(out.c_str(), stdout);
    // Output is buffered, so an error such as a full disk may show only at the flush; it becomes
    // the exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void OnStopSignal(int) {
    g_stop = 1;
}

// Polls the record and prints it when its printed form differs from the last one. A change that is
// undone between two polls goes unseen. The plain form leaves out the padding, so a change there
// alone shows only with --json.
int Watch(PeerChannel& channel, const Options& options) {
    if (!options.operands.empty())
        return UsageError("watch takes no operand");
    // The braces zero the flags, so SA_RESTART is not set and a signal can interrupt a blocking
    // system call instead of having it restarted.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::string last;
    bool first = true;
    while (!g_stop) {
        ControlBlockReader::Fields fields;
        std::string error;
        if (!Snapshot(channel, INFINITE, fields, error))
            return Fail(error);
        std::string out =
            options.json ? RecordPrinter::Json(fields) : RecordPrinter::Plain(fields) + "\n";
        if (first || out != last) {
            std::fputs(out.c_str(), stdout);
            if (std::fflush(stdout) != 0)
                return 1;
            last = out;
            first = false;
        }
        Sleep(options.interval);
    }
    return 0;
}

int HoldLock(PeerChannel& channel, const Options& options) {
    DWORD milliseconds = 0;
    if (options.operands.size() != 1 || !ParseSeconds(options.operands[0].c_str(), milliseconds))
        return UsageError("hold-lock needs a number of SECONDS");
    PeerChannel::LockResult result = channel.Lock(INFINITE);
    if (result == PeerChannel::LockResult::Failed || result == PeerChannel::LockResult::TimedOut)
        return Fail("waiting for the mutex failed");
    NoteAbandoned(result);
    std::puts("locked");
    // Standard output to a pipe is block-buffered. Without the flush a script waiting for "locked"
    // would see it only after the mutex had been released.
    std::fflush(stdout);
    Sleep(milliseconds);
    channel.Unlock();
    std::puts("released");
    std::fflush(stdout);
    return 0;
}

int DieHoldingLock(PeerChannel& channel, const Options& options) {
    if (!options.operands.empty())
        return UsageError("die-holding-lock takes no operand");
    PeerChannel::LockResult result = channel.Lock(INFINITE);
    if (result == PeerChannel::LockResult::Failed || result == PeerChannel::LockResult::TimedOut)
        return Fail("waiting for the mutex failed");
    std::puts("locked");
    // _exit does not flush stdio buffers, so "locked" would be lost without this.
    std::fflush(stdout);
    // Ends like a crash: no unlock, no destructors; the mutex is left to its robustness.
    ::_exit(0);
}

} // namespace

int main(int argc, char** argv) {
    // Takes the locale from the environment. Without it the program stays in the C locale, and
    // TextCodec would treat every command-line text as UTF-8.
    std::setlocale(LC_ALL, "");
    if (argc < 2)
        return UsageError("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    using Handler = int (*)(PeerChannel&, const Options&);
    // The command name and the options are checked before the channel is opened, so a mistyped
    // command line ends without touching the shared record. Each handler checks its own operands.
    Handler handler = nullptr;
    if (command == "report")
        handler = Report;
    else if (command == "show")
        handler = Show;
    else if (command == "watch")
        handler = Watch;
    else if (command == "hold-lock")
        handler = HoldLock;
    else if (command == "die-holding-lock")
        handler = DieHoldingLock;
    else
        return UsageError("unknown command " + command);

    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error))
        return UsageError(error);
    PeerChannel channel;
    if (!channel.Open(error))
        return Fail(error);
    return handler(channel, options);
}
