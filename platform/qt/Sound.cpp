/*
 * Hands both sound calls to the installed backend, or to the system's own, which is built on first
 * need.
 */
#include "Sound.h"

#include "AlsaSound.h"

#include <atomic>

namespace {

SoundBackend& SystemSound() {
    // Destroyed at exit, which stops and joins a player still running.
    static AlsaSound sound;
    return sound;
}

std::atomic<SoundBackend*> g_backend{nullptr};

SoundBackend& Backend() {
    SoundBackend* installed = g_backend.load();
    return installed ? *installed : SystemSound();
}

} // namespace

SoundBackend* SetSoundBackend(SoundBackend* backend) {
    // The swap is one atomic step; a null slot is reported as the system's backend, so the caller
    // always gets one it can put back.
    SoundBackend* previous = g_backend.exchange(backend);
    return previous ? previous : &SystemSound();
}

BOOL PlaySoundA(LPCSTR sound, HINSTANCE, DWORD flags) {
    return Backend().Play(sound, flags);
}

BOOL Beep(DWORD frequency, DWORD duration) {
    return Backend().Tone(frequency, duration);
}
