// The sound libraries, loaded when the first sound is made rather than at start-up: most
// runs never make one, and a program that only waits in the tray should not carry them.
#pragma once

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <memory>

class SoundLibraries {
public:
    // Both libraries with every function below, or nullptr.
    static std::unique_ptr<SoundLibraries> Load(const char* alsaName, const char* sndfileName);
    // Loaded once for the process; nullptr when the system lacks either library.
    static const SoundLibraries* System();

    ~SoundLibraries();
    SoundLibraries(const SoundLibraries&) = delete;
    SoundLibraries& operator=(const SoundLibraries&) = delete;

    decltype(&::snd_lib_error_set_handler) lib_error_set_handler = nullptr;
    decltype(&::snd_pcm_open) pcm_open = nullptr;
    decltype(&::snd_pcm_close) pcm_close = nullptr;
    decltype(&::snd_pcm_nonblock) pcm_nonblock = nullptr;
    decltype(&::snd_pcm_set_params) pcm_set_params = nullptr;
    decltype(&::snd_pcm_wait) pcm_wait = nullptr;
    decltype(&::snd_pcm_recover) pcm_recover = nullptr;
    decltype(&::snd_pcm_writei) pcm_writei = nullptr;
    decltype(&::snd_pcm_state) pcm_state = nullptr;
    decltype(&::snd_pcm_start) pcm_start = nullptr;
    decltype(&::snd_pcm_delay) pcm_delay = nullptr;
    decltype(&::snd_pcm_drop) pcm_drop = nullptr;

    decltype(&::sf_open_fd) sf_open_fd = nullptr;
    decltype(&::sf_command) sf_command = nullptr;
    decltype(&::sf_readf_short) sf_readf_short = nullptr;
    decltype(&::sf_close) sf_close = nullptr;

private:
    SoundLibraries() = default;
    void* m_alsa = nullptr;
    void* m_sndfile = nullptr;
};
