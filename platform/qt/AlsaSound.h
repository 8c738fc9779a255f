// Sound through ALSA's "default" device, files decoded by libsndfile, both loaded on the
// first sound; without them every sound fails quietly. An asynchronous sound plays on a
// worker thread that the next sound, or the destructor, stops and joins.
#pragma once

#include "Sound.h"

#include <mutex>
#include <thread>

class AlsaSound : public SoundBackend {
public:
    AlsaSound() = default;
    ~AlsaSound() override;
    AlsaSound(const AlsaSound&) = delete;
    AlsaSound& operator=(const AlsaSound&) = delete;

    BOOL Play(LPCSTR sound, DWORD flags) override;
    BOOL Tone(DWORD frequency, DWORD duration) override;

private:
    void StopPlayer(); // with m_mutex held

    std::mutex m_mutex;
    std::jthread m_player;
};
