// The alert tone: which family of systems it takes for NT, the system tone there, and the
// exact port traffic that drives the speaker everywhere else.
#include "mainwnd/SpeakerTone.h"
#include "support/FakeVersion.h"
#include "support/RecordingPorts.h"
#include "support/RecordingSound.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct FamilyRow {
    const char* name;
    DWORD platform;
    FakeVersion::Records records;
    bool nt;
};
void PrintTo(const FamilyRow& row, std::ostream* out) {
    *out << row.name;
}

const FamilyRow kFamilies[] = {
    {"NtWithExtendedRecord", VER_PLATFORM_WIN32_NT, FakeVersion::Records::Both, true},
    {"NtAnsweringOnlyTheBasicRecord", VER_PLATFORM_WIN32_NT, FakeVersion::Records::BasicOnly, true},
    {"Windows98", VER_PLATFORM_WIN32_WINDOWS, FakeVersion::Records::Both, false},
    {"Windows95BasicOnly", VER_PLATFORM_WIN32_WINDOWS, FakeVersion::Records::BasicOnly, false},
    {"Win32s", VER_PLATFORM_WIN32s, FakeVersion::Records::BasicOnly, false},
    // The test is for the bit of value 2, not for the value 2.
    {"PlatformThreeCarriesTheNtBit", 3, FakeVersion::Records::Both, true},
    {"NoAnswerAtAll", VER_PLATFORM_WIN32_NT, FakeVersion::Records::None, false},
};

class IsWindowsNTTest : public ::testing::TestWithParam<FamilyRow> {};

TEST_P(IsWindowsNTTest, FollowsThePlatformBit) {
    const FamilyRow& row = GetParam();
    FakeVersion version(row.platform, 4, 10, 2222, row.records);
    EXPECT_EQ(IsWindowsNT(), row.nt);
}

INSTANTIATE_TEST_SUITE_P(Families, IsWindowsNTTest, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IsWindowsNTTest, ThisSystemCountsAsNt) {
    EXPECT_TRUE(IsWindowsNT());
}

TEST(SpeakerToneTest, OnNtTheSystemToneSoundsAndNoPortIsTouched) {
    FakeVersion version(VER_PLATFORM_WIN32_NT, 5, 1);
    RecordingSound sound;
    RecordingPorts ports;

    SpeakerTone::Beep();

    EXPECT_EQ(sound.calls, std::vector<SoundCall>{SoundCall::Tone(650, 50)});
    EXPECT_TRUE(ports.calls.empty());
}

TEST(SpeakerToneTest, ToneWithoutASoundDeviceStillReturns) {
    FakeVersion version(VER_PLATFORM_WIN32_NT, 5, 1);
    RecordingSound sound;
    sound.beepResult = FALSE;
    SpeakerTone::Beep();
    EXPECT_EQ(sound.calls.size(), 1u);
}

// Outside NT: the gate is opened and the timer set up only when it was closed; the divisor
// 650 goes to the timer low byte first; then the speaker is switched off again.
struct PortRow {
    const char* name;
    BYTE gateBefore; // port 0x61 at the first read
    BYTE gateAfter;  // port 0x61 at the read of SpeakerOff
    std::vector<PortCall> expected;
};
void PrintTo(const PortRow& row, std::ostream* out) {
    *out << row.name;
}

std::vector<PortRow> PortRows() {
    using P = PortCall;
    return {
        {"GateClosed",
         0x00,
         0x03,
         {P::In(0x61, 0x00), P::Out(0x61, 0x03), P::Out(0x43, 0xB6), P::Out(0x42, 0x8A),
          P::Out(0x42, 0x02), P::In(0x61, 0x03), P::Out(0x61, 0x00)}},
        {"GateClosedOtherBitsKept",
         0xFC,
         0xFF,
         {P::In(0x61, 0xFC), P::Out(0x61, 0xFF), P::Out(0x43, 0xB6), P::Out(0x42, 0x8A),
          P::Out(0x42, 0x02), P::In(0x61, 0xFF), P::Out(0x61, 0xFC)}},
        {"GateBitOpen",
         0x01,
         0x01,
         {P::In(0x61, 0x01), P::Out(0x42, 0x8A), P::Out(0x42, 0x02), P::In(0x61, 0x01),
          P::Out(0x61, 0x00)}},
        {"SpeakerBitOpen",
         0x22,
         0x22,
         {P::In(0x61, 0x22), P::Out(0x42, 0x8A), P::Out(0x42, 0x02), P::In(0x61, 0x22),
          P::Out(0x61, 0x20)}},
        {"BothOpen",
         0x03,
         0xB3,
         {P::In(0x61, 0x03), P::Out(0x42, 0x8A), P::Out(0x42, 0x02), P::In(0x61, 0xB3),
          P::Out(0x61, 0xB0)}},
    };
}

class SpeakerPortTest : public ::testing::TestWithParam<PortRow> {};

TEST_P(SpeakerPortTest, DrivesTheTimerAndSpeakerInExactlyThisOrder) {
    const PortRow& row = GetParam();
    FakeVersion version(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
    RecordingSound sound;
    RecordingPorts ports;
    ports.Script(0x61, {row.gateBefore, row.gateAfter});

    SpeakerTone::Beep();

    EXPECT_EQ(ports.calls, row.expected);
    EXPECT_TRUE(sound.calls.empty()) << "the system tone is for NT only";
}

INSTANTIATE_TEST_SUITE_P(Gates, SpeakerPortTest, ::testing::ValuesIn(PortRows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
