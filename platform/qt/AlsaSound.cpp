#include "AlsaSound.h"

#include "SoundLibraries.h"

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kLatencyUs = 100000;
constexpr snd_pcm_uframes_t kChunkFrames = 1024;
constexpr unsigned kToneRate = 48000;
constexpr DWORD kMinFrequency = 37;
constexpr DWORD kMaxFrequency = 32767;

// ALSA reports every failure on stderr unless told otherwise; ours are all silent.
void Silent(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa(const SoundLibraries& lib) {
    static std::once_flag once;
    std::call_once(once, [&lib] { lib.lib_error_set_handler(&Silent); });
}

struct PcmCloser {
    const SoundLibraries* lib;
    void operator()(snd_pcm_t* pcm) const { lib->pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

Pcm OpenDevice(const SoundLibraries& lib, int channels, unsigned rate) {
    SilenceAlsa(lib);
    snd_pcm_t* raw = nullptr;
    // A device that another program holds must fail at once, not wait for it to be free.
    if (lib.pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return Pcm(nullptr, PcmCloser{&lib});
    Pcm pcm(raw, PcmCloser{&lib});
    if (lib.pcm_nonblock(raw, 0) < 0 ||
        lib.pcm_set_params(raw, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(channels), rate, 1, kLatencyUs) < 0)
        return Pcm(nullptr, PcmCloser{&lib});
    return pcm;
}

// Writes the frames; false when the device failed or a stop was asked for. Each write is
// preceded by a bounded wait, so a stalled device can neither hold us nor a stop forever.
bool WriteFrames(const SoundLibraries& lib, snd_pcm_t* pcm, const short* data,
                 snd_pcm_uframes_t frames, int channels, const std::stop_token& stop) {
    int idle = 0;
    while (frames > 0) {
        if (stop.stop_requested())
            return false;
        const int ready = lib.pcm_wait(pcm, 100);
        if (ready == 0) {
            if (++idle > 20)
                return false;
            continue;
        }
        if (ready < 0) {
            if (lib.pcm_recover(pcm, ready, 1) < 0)
                return false;
            continue;
        }
        idle = 0;
        const snd_pcm_sframes_t written = lib.pcm_writei(pcm, data, frames);
        if (written < 0) {
            if (written != -EAGAIN && lib.pcm_recover(pcm, static_cast<int>(written), 1) < 0)
                return false;
            continue;
        }
        data += written * channels;
        frames -= static_cast<snd_pcm_uframes_t>(written);
    }
    return true;
}

// Lets the queued frames play out, watching for a stop (which snd_pcm_drain would not).
void PlayOut(const SoundLibraries& lib, snd_pcm_t* pcm, const std::stop_token& stop) {
    // A sound shorter than the buffer has not started the device yet.
    if (lib.pcm_state(pcm) == SND_PCM_STATE_PREPARED)
        lib.pcm_start(pcm);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::microseconds(kLatencyUs) +
                       std::chrono::seconds(1);
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < limit) {
        snd_pcm_sframes_t delay = 0;
        if (lib.pcm_state(pcm) != SND_PCM_STATE_RUNNING || lib.pcm_delay(pcm, &delay) < 0 ||
            delay <= 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    lib.pcm_drop(pcm);
}

// An open sound file; the descriptor is ours, so it is closed exactly once.
class SoundFile {
public:
    explicit SoundFile(const SoundLibraries& lib) : m_lib(lib) {}
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    ~SoundFile() {
        if (m_file)
            m_lib.sf_close(m_file);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // A regular file that the library can decode, with a sane channel count and rate.
    bool Open(const char* path) {
        if (!*path)
            return false;
        // Non-blocking, so that a FIFO in the file's place cannot hang the caller.
        m_fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        m_file = m_lib.sf_open_fd(m_fd, SFM_READ, &m_info, SF_FALSE);
        if (!m_file || m_info.channels < 1 || m_info.channels > 8 || m_info.samplerate <= 0)
            return false;
        m_lib.sf_command(m_file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
        return true;
    }

    int Channels() const { return m_info.channels; }
    unsigned Rate() const { return static_cast<unsigned>(m_info.samplerate); }
    sf_count_t Read(short* frames, sf_count_t count) {
        return m_lib.sf_readf_short(m_file, frames, count);
    }

private:
    const SoundLibraries& m_lib;
    int m_fd = -1;
    SNDFILE* m_file = nullptr;
    SF_INFO m_info{};
};

void Stream(const SoundLibraries& lib, SoundFile& file, snd_pcm_t* pcm,
            const std::stop_token& stop) {
    const int channels = file.Channels();
    std::vector<short> buffer(kChunkFrames * static_cast<std::size_t>(channels));
    for (;;) {
        const sf_count_t got = file.Read(buffer.data(), kChunkFrames);
        if (got <= 0)
            break;
        if (!WriteFrames(lib, pcm, buffer.data(), static_cast<snd_pcm_uframes_t>(got), channels,
                         stop)) {
            lib.pcm_drop(pcm);
            return;
        }
    }
    PlayOut(lib, pcm, stop);
}

// A sine tone with 5 ms ramps at both ends, so it starts and stops without a click.
bool SynthesiseTone(const SoundLibraries& lib, snd_pcm_t* pcm, DWORD frequency, DWORD duration) {
    const std::uint64_t total = std::uint64_t{kToneRate} * duration / 1000;
    const std::uint64_t ramp = std::min<std::uint64_t>(kToneRate / 200, total / 2);
    const double step = 2 * std::numbers::pi * frequency / kToneRate;
    std::vector<short> buffer(kChunkFrames);
    const std::stop_token never;
    for (std::uint64_t done = 0; done < total;) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkFrames, total - done));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t n = done + i;
            double gain = 0.25;
            if (n < ramp)
                gain *= static_cast<double>(n) / static_cast<double>(ramp);
            else if (total - n < ramp)
                gain *= static_cast<double>(total - n) / static_cast<double>(ramp);
            buffer[i] = static_cast<short>(32767 * gain * std::sin(step * static_cast<double>(n)));
        }
        if (!WriteFrames(lib, pcm, buffer.data(), count, 1, never))
            return false;
        done += count;
    }
    PlayOut(lib, pcm, never);
    return true;
}

} // namespace

AlsaSound::~AlsaSound() {
    std::lock_guard lock(m_mutex);
    StopPlayer();
}

void AlsaSound::StopPlayer() {
    if (m_player.joinable()) {
        m_player.request_stop();
        m_player.join();
    }
}

BOOL AlsaSound::Play(LPCSTR sound, DWORD flags) {
    std::unique_lock lock(m_mutex);
    // Every call ends the sound still playing, as the platform's does.
    StopPlayer();
    if (!sound)
        return TRUE;
    if (!(flags & SND_FILENAME))
        return FALSE;
    const SoundLibraries* lib = SoundLibraries::System();
    if (!lib)
        return FALSE;
    auto file = std::make_unique<SoundFile>(*lib);
    if (!file->Open(sound))
        return FALSE;
    Pcm pcm = OpenDevice(*lib, file->Channels(), file->Rate());
    if (!pcm)
        return FALSE;
    if (flags & SND_ASYNC) {
        try {
            m_player =
                std::jthread([lib, file = std::move(file), pcm = std::move(pcm)](
                                 std::stop_token stop) { Stream(*lib, *file, pcm.get(), stop); });
        } catch (...) {
            return FALSE;
        }
        return TRUE;
    }
    lock.unlock();
    Stream(*lib, *file, pcm.get(), std::stop_token());
    return TRUE;
}

BOOL AlsaSound::Tone(DWORD frequency, DWORD duration) {
    if (frequency < kMinFrequency || frequency > kMaxFrequency)
        return FALSE;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration);
    bool played = duration == 0;
    const SoundLibraries* lib = SoundLibraries::System();
    if (!played && lib) {
        if (Pcm pcm = OpenDevice(*lib, 1, kToneRate))
            played = SynthesiseTone(*lib, pcm.get(), frequency, duration);
    }
    // Without a device the caller still waits as long as the tone would have lasted.
    std::this_thread::sleep_until(end);
    return played ? TRUE : FALSE;
}
