/*
 * Opens the two sound libraries at run time and fills a table of function pointers from them. Load
 * gives either a complete table or nullptr, so its users need not test single functions. System
 * keeps one such table for the whole process.
 */
#include "SoundLibraries.h"

#include <dlfcn.h>
#include <mutex>

namespace {

// The pointer's type comes from the member passed in, which the header declares from the library's
// own prototype.
template <typename Function> bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace

std::unique_ptr<SoundLibraries> SoundLibraries::Load(const char* alsaName,
                                                     const char* sndfileName) {
    std::unique_ptr<SoundLibraries> libs(new SoundLibraries);
    libs->m_alsa = ::dlopen(alsaName, RTLD_NOW | RTLD_LOCAL);
    libs->m_sndfile = ::dlopen(sndfileName, RTLD_NOW | RTLD_LOCAL);
    // Returning here destroys libs, whose destructor closes whichever library did open.
    if (!libs->m_alsa || !libs->m_sndfile)
        return nullptr;
    void* a = libs->m_alsa;
    void* s = libs->m_sndfile;
    // The chain stops at the first missing name; the half-filled table is then discarded as a
    // whole.
    const bool all = Resolve(a, "snd_lib_error_set_handler", libs->lib_error_set_handler) &&
                     Resolve(a, "snd_pcm_open", libs->pcm_open) &&
                     Resolve(a, "snd_pcm_close", libs->pcm_close) &&
                     Resolve(a, "snd_pcm_nonblock", libs->pcm_nonblock) &&
                     Resolve(a, "snd_pcm_set_params", libs->pcm_set_params) &&
                     Resolve(a, "snd_pcm_wait", libs->pcm_wait) &&
                     Resolve(a, "snd_pcm_recover", libs->pcm_recover) &&
                     Resolve(a, "snd_pcm_writei", libs->pcm_writei) &&
                     Resolve(a, "snd_pcm_state", libs->pcm_state) &&
                     Resolve(a, "snd_pcm_start", libs->pcm_start) &&
                     Resolve(a, "snd_pcm_delay", libs->pcm_delay) &&
                     Resolve(a, "snd_pcm_drop", libs->pcm_drop) &&
                     Resolve(s, "sf_open_fd", libs->sf_open_fd) &&
                     Resolve(s, "sf_command", libs->sf_command) &&
                     Resolve(s, "sf_readf_short", libs->sf_readf_short) &&
                     Resolve(s, "sf_close", libs->sf_close);
    return all ? std::move(libs) : nullptr;
}

// The static is set once, even with several threads calling, and a failure is kept too: later
// calls get nullptr without another try.
const SoundLibraries* SoundLibraries::System() {
    // Kept to the end of the process: a player thread may still be using them at exit.
    static const SoundLibraries* const system = Load("libasound.so.2", "libsndfile.so.1").release();
    return system;
}

// Either handle may be null after a failed Load, hence the checks.
SoundLibraries::~SoundLibraries() {
    if (m_sndfile)
        ::dlclose(m_sndfile);
    if (m_alsa)
        ::dlclose(m_alsa);
}
