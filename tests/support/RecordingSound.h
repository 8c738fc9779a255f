// A sound device that records PlaySound and Beep calls, in order, with their arguments, and
// plays nothing. Installed for its lifetime.
#pragma once

#include "platform/qt/Sound.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Both kinds share one record, and the two factories leave the other kind's fields at nullopt or
// zero. The defaulted comparison covers each field, so a recorded call equals one a test builds
// with the same factory and arguments.
struct SoundCall {
    enum class Kind { PlaySound, Beep };
    Kind kind;
    std::optional<std::string> path; // PlaySound: the sound, nullopt for a null pointer
    DWORD flags = 0;                 // PlaySound
    DWORD frequency = 0;             // Beep
    DWORD duration = 0;              // Beep

    static SoundCall Play(std::optional<std::string> path, DWORD flags) {
        return {Kind::PlaySound, std::move(path), flags, 0, 0};
    }
    static SoundCall Tone(DWORD frequency, DWORD duration) {
        return {Kind::Beep, std::nullopt, 0, frequency, duration};
    }
    bool operator==(const SoundCall&) const = default;
};

inline void PrintTo(const SoundCall& call, std::ostream* out) {
    if (call.kind == SoundCall::Kind::Beep) {
        *out << "Beep(" << call.frequency << " Hz, " << call.duration << " ms)";
        return;
    }
    *out << "PlaySound(";
    // A null pointer prints as NULL without quotes, which keeps it apart from an empty name,
    // printed as a bare pair of quotes.
    if (call.path)
        *out << '"' << *call.path << '"';
    else
        *out << "NULL";
    *out << ", 0x" << std::hex << call.flags << std::dec << ')';
}

class RecordingSound : public SoundBackend {
public:
    // The setter hands back the device it replaces and the destructor reinstalls it, so nested
    // recorders must end in reverse order of creation.
    RecordingSound() : m_previous(SetSoundBackend(this)) {}
    ~RecordingSound() override { SetSoundBackend(m_previous); }
    RecordingSound(const RecordingSound&) = delete;
    RecordingSound& operator=(const RecordingSound&) = delete;

    BOOL Play(LPCSTR sound, DWORD flags) override {
        // The name is copied, so the caller's buffer may change afterwards. Null is tested first
        // because a std::string cannot be built from a null pointer.
        calls.push_back(
            SoundCall::Play(sound ? std::optional<std::string>(sound) : std::nullopt, flags));
        return playResult;
    }
    BOOL Tone(DWORD frequency, DWORD duration) override {
        calls.push_back(SoundCall::Tone(frequency, duration));
        return beepResult;
    }

    std::vector<SoundCall> calls;
    BOOL playResult = TRUE;
    BOOL beepResult = TRUE;

private:
    SoundBackend* m_previous;
};
