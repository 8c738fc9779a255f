// Sound through the real ALSA backend, on devices the test sets up in an ALSA configuration
// of its own: none at all, or a "default" device that writes every sample it gets to a file.
#include "platform/qt/Sound.h"
#include "platform/qt/SoundLibraries.h"
#include "support/RecordingSound.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string Captured() {
    return testenv::Root() + "/captured.raw";
}

// Every sample played on "default" lands in Captured(), byte for byte.
void UseCapturingDevice() {
    const std::string conf = testenv::Root() + "/capture.conf";
    ASSERT_TRUE(testenv::WriteFile(conf, "pcm.!default {\n"
                                         "    type file\n"
                                         "    slave.pcm { type null }\n"
                                         "    file \"" +
                                             Captured() +
                                             "\"\n"
                                             "    format \"raw\"\n"
                                             "}\n"));
    // Has to come before the first sound call of the test, as ALSA takes its configuration from
    // the file named here.
    testenv::SetEnv("ALSA_CONFIG_PATH", conf);
}

// The configuration can be read but defines no device, so opening "default" fails without regard
// to the machine's own sound setup.
void UseNoDevice() {
    const std::string conf = testenv::Root() + "/none.conf";
    ASSERT_TRUE(testenv::WriteFile(conf, "# no devices\n"));
    testenv::SetEnv("ALSA_CONFIG_PATH", conf);
}

// Low byte first, as wave files need: 0x1234 gives the bytes 34 12. The braces build a string of
// exactly two characters, even when one is zero.
std::string Le16(std::uint16_t v) {
    return {char(v & 0xFF), char(v >> 8)};
}
// The low half goes first: 0x12345678 gives 78 56 34 12.
std::string Le32(std::uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// A mono 16-bit wave file; returns its sample bytes.
std::string WriteWave(const std::string& path, std::size_t frames, std::uint32_t rate = 8000) {
    // Samples climb by 37 from -9000 and wrap at 16 bits: frame 0 is -9000, frame 1 is -8963.
    // Neighbours always differ, so a lost or shifted piece shows in the comparison.
    std::string samples;
    for (std::size_t i = 0; i < frames; ++i)
        samples += Le16(static_cast<std::uint16_t>(i * 37 - 9000));
    // The RIFF size counts what follows its own field: 36 header bytes plus the samples, so 4000
    // frames give 8036. The format block says PCM, one channel, the rate, rate * 2 bytes a second,
    // 2 bytes a frame and 16 bits.
    const std::string wave = "RIFF" + Le32(36 + static_cast<std::uint32_t>(samples.size())) +
                             "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) + Le32(rate) +
                             Le32(rate * 2) + Le16(2) + Le16(16) + "data" +
                             Le32(static_cast<std::uint32_t>(samples.size())) + samples;
    EXPECT_TRUE(testenv::WriteFile(path, wave));
    return samples;
}

// Polls because the sound plays on after the call returns. A file larger than asked for also ends
// the wait, so callers compare the content afterwards.
bool WaitForSize(const std::string& path, std::size_t size) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (testenv::ReadFile(path).size() < size) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

constexpr DWORD kAlertFlags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;

struct BadSoundRow {
    const char* name;
    std::string path; // "@" stands for the test's folder
    DWORD flags;
};

// These rows fail for the file's sake, except the last: good.wav is playable, but without
// SND_FILENAME the text is not taken as a path.
const BadSoundRow kBadSoundRows[] = {
    {"EmptyPath", "", kAlertFlags},
    {"MissingFile", "@/missing.wav", kAlertFlags},
    {"Folder", "@", kAlertFlags},
    {"TextFile", "@/notes.txt", kAlertFlags},
    {"TruncatedWave", "@/truncated.wav", kAlertFlags},
    {"Fifo", "@/fifo.wav", kAlertFlags},
    {"MissingFileSynchronously", "@/missing.wav", SND_FILENAME | SND_NODEFAULT},
    {"NamedSoundsAreNotSupported", "@/good.wav", SND_ASYNC | SND_NODEFAULT},
};

class UnplayableSound : public ::testing::TestWithParam<BadSoundRow> {};

TEST_P(UnplayableSound, PlaysNothingAndFailsAtOnce) {
    // A working device is set up on purpose: the refusal then cannot come from the device, and a
    // missing capture file shows it was never opened.
    UseCapturingDevice();
    const std::string dir = testenv::Root();
    ASSERT_TRUE(testenv::WriteFile(dir + "/notes.txt", "not a sound at all\r\n"));
    ASSERT_TRUE(testenv::WriteFile(dir + "/truncated.wav", "RIFF\x24\x10\0\0WAVEfmt "));
    ASSERT_EQ(::mkfifo((dir + "/fifo.wav").c_str(), 0600), 0);
    WriteWave(dir + "/good.wav", 800);
    std::string path = GetParam().path;
    // "@/fifo.wav" becomes a file in the folder, and "@" alone the folder itself; the empty path
    // stays empty.
    if (!path.empty() && path[0] == '@')
        path = dir + path.substr(1);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PlaySoundA(path.c_str(), nullptr, GetParam().flags), FALSE);
    // Opening a fifo for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(testenv::Exists(Captured())) << "the sound device was opened";
}

INSTANTIATE_TEST_SUITE_P(Rows, UnplayableSound, ::testing::ValuesIn(kBadSoundRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaySound, AsynchronousWaveReachesTheDeviceWhole) {
    UseCapturingDevice();
    const std::string samples = WriteWave(testenv::Root() + "/alert.wav", 4000);
    EXPECT_EQ(PlaySoundA((testenv::Root() + "/alert.wav").c_str(), nullptr, kAlertFlags), TRUE);
    // 4000 frames of 2 bytes make 8000 bytes to wait for.
    ASSERT_TRUE(WaitForSize(Captured(), samples.size()));
    EXPECT_EQ(testenv::ReadFile(Captured()), samples);
}

TEST(PlaySound, SynchronousWaveHasPlayedOnReturn) {
    UseCapturingDevice();
    // A rate other than the default 8000: equal bytes also show that the samples were not
    // converted to another rate.
    const std::string samples = WriteWave(testenv::Root() + "/alert.wav", 1000, 22050);
    EXPECT_EQ(PlaySoundA((testenv::Root() + "/alert.wav").c_str(), nullptr, SND_FILENAME), TRUE);
    // Read without waiting, since a synchronous call may return only when the last sample is out.
    EXPECT_EQ(testenv::ReadFile(Captured()), samples);
}

TEST(PlaySound, NewSoundTakesTheDeviceOverFromTheOneBefore) {
    UseCapturingDevice();
    // At 8000 frames a second this is thirty seconds of sound.
    WriteWave(testenv::Root() + "/long.wav", 8000 * 30);
    const std::string shortSamples = WriteWave(testenv::Root() + "/short.wav", 500);
    EXPECT_EQ(PlaySoundA((testenv::Root() + "/long.wav").c_str(), nullptr, kAlertFlags), TRUE);
    EXPECT_EQ(PlaySoundA((testenv::Root() + "/short.wav").c_str(), nullptr, SND_FILENAME), TRUE);
    // Nothing of the long sound may be left in the capture, neither before nor after the short
    // one.
    EXPECT_EQ(testenv::ReadFile(Captured()), shortSamples);
    EXPECT_EQ(PlaySoundA((testenv::Root() + "/long.wav").c_str(), nullptr, kAlertFlags), TRUE);
    // A null name stops the sound still playing, so it does not run on past the test.
    EXPECT_EQ(PlaySoundA(nullptr, nullptr, 0), TRUE);
}

TEST(PlaySound, WaveWithoutDeviceFails) {
    UseNoDevice();
    WriteWave(testenv::Root() + "/alert.wav", 800);
    const auto start = std::chrono::steady_clock::now();
    // Even an asynchronous call has to report the missing device in its result, so it must find
    // out before returning.
    EXPECT_EQ(PlaySoundA((testenv::Root() + "/alert.wav").c_str(), nullptr, kAlertFlags), FALSE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

struct ToneRow {
    const char* name;
    DWORD frequency;
    DWORD duration;
};

const ToneRow kToneRows[] = {
    {"SpeakerAlert", 650, 50},
    {"LowestPitch", 37, 200},
    {"HighPitch", 5000, 20},
};

class BeepTone : public ::testing::TestWithParam<ToneRow> {};

TEST_P(BeepTone, IsASineOfThatPitchAndLength) {
    UseCapturingDevice();
    EXPECT_EQ(Beep(GetParam().frequency, GetParam().duration), TRUE);
    const std::string raw = testenv::ReadFile(Captured());
    // 48000 frames a second: 50 ms make 2400 frames, which are 4800 bytes at 2 bytes each.
    const std::size_t frames = 48000u * GetParam().duration / 1000;
    ASSERT_EQ(raw.size(), frames * 2);
    std::vector<std::int16_t> samples(frames);
    std::memcpy(samples.data(), raw.data(), raw.size());
    int crossings = 0;
    // Counts sign changes between neighbours; a zero sample counts as positive.
    for (std::size_t i = 1; i < frames; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    // A sine changes sign twice a period: 650 Hz for 50 ms is 32.5 periods, hence 65 changes. The
    // tolerance of 3 allows for the two ends of the tone.
    const double expected = 2.0 * GetParam().frequency * GetParam().duration / 1000;
    EXPECT_NEAR(crossings, expected, 3);
}

INSTANTIATE_TEST_SUITE_P(Rows, BeepTone, ::testing::ValuesIn(kToneRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Beep, WithoutDeviceReturnsQuietly) {
    UseNoDevice();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Beep(650, 50), FALSE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(Beep, PitchOutOfRangePlaysNothing) {
    UseCapturingDevice();
    // 36 and 32768 lie just outside the accepted range, which runs from 37 to 32767 as for the
    // Windows function.
    EXPECT_EQ(Beep(36, 50), FALSE);
    EXPECT_EQ(Beep(32768, 50), FALSE);
    EXPECT_FALSE(testenv::Exists(Captured()));
}

TEST(SoundLibraries, LoadOnlyWhenBothLibrariesAndEveryFunctionAreThere) {
    EXPECT_EQ(SoundLibraries::Load("libvelmora-no-such-library.so.0", "libsndfile.so.1"), nullptr);
    EXPECT_EQ(SoundLibraries::Load("libasound.so.2", "libvelmora-no-such-library.so.0"), nullptr);
    // Each present, but the other's functions are not in it.
    EXPECT_EQ(SoundLibraries::Load("libsndfile.so.1", "libasound.so.2"), nullptr);
    // The system's set is loaded once and shared: a second call must give the same pointer. One
    // function from each library is then checked.
    const SoundLibraries* system = SoundLibraries::System();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(SoundLibraries::System(), system);
    EXPECT_NE(system->pcm_open, nullptr);
    EXPECT_NE(system->sf_close, nullptr);
}

TEST(SoundBackend, FakeSeesEveryCallInOrder) {
    RecordingSound sound;
    // Affects both PlaySoundA calls but not Beep, which has a result of its own and still answers
    // TRUE.
    sound.playResult = FALSE;
    EXPECT_EQ(PlaySoundA("C:\\alert.wav", nullptr, kAlertFlags), FALSE);
    EXPECT_EQ(Beep(650, 50), TRUE);
    // The null name is recorded as nullopt, so a request to stop stays distinct from an empty
    // path.
    EXPECT_EQ(PlaySoundA(nullptr, nullptr, 0), FALSE);
    EXPECT_EQ(sound.calls,
              (std::vector<SoundCall>{SoundCall::Play("C:\\alert.wav", kAlertFlags),
                                      SoundCall::Tone(650, 50), SoundCall::Play(std::nullopt, 0)}));
}

} // namespace
