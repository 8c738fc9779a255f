// Sounds: a wave file played by the sound system, and a tone of a given pitch.
#pragma once

#include "platform/WinTypes.h"

constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_FILENAME = 0x00020000;

// With SND_FILENAME, plays the sound file `sound` (any format the sound-file library reads,
// wave files included): with SND_ASYNC it starts and returns at once, otherwise it returns
// when the sound is over. Every call first stops a sound still playing; a null `sound` only
// stops it. An empty, missing or unreadable path, a folder, a file that is no sound, or no
// sound device: nothing is played and the result is FALSE. There is no default sound, so
// SND_NODEFAULT changes nothing; named system sounds and resources (no SND_FILENAME) are
// not supported and give FALSE. `module` is not used.
BOOL PlaySoundA(LPCSTR sound, HINSTANCE module, DWORD flags);

// A sine tone of `frequency` Hz (37 to 32767) for `duration` ms on the sound device,
// returning when it is over. Without a sound device nothing is heard; the call still takes
// `duration` ms, so its callers keep their timing, and returns FALSE. A frequency out of
// range returns FALSE at once.
BOOL Beep(DWORD frequency, DWORD duration);

// The service behind both calls; it sees their arguments exactly as given.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    virtual BOOL Play(LPCSTR sound, DWORD flags) = 0;
    virtual BOOL Tone(DWORD frequency, DWORD duration) = 0;
};

// Installs the backend that serves the calls above (nullptr: the system's own) and returns
// the one installed before, so a test can put it back.
SoundBackend* SetSoundBackend(SoundBackend* backend);
