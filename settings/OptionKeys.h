// Where each setting lives in option.ini: its section, its key and what a missing key reads
// as. The control centre reads and writes them all; the browser's host reads StartWithIE.
#pragma once

struct OptionKey {
    const char* section;
    const char* key;
    const char* defaultValue;
};

namespace OptionKeys {

inline constexpr OptionKey HotKey{"HOTKEY", "DISABLE", "0"};
inline constexpr OptionKey StartWithIE{"GENERAL", "StartWithIE", "1"};
inline constexpr OptionKey Startup{"GENERAL", "Startup", "1"};
inline constexpr OptionKey SaveLog{"GENERAL", "SaveLog", "1"};
inline constexpr OptionKey SoundPC{"NOTIFICATION", "SOUNDPC", "1"};
inline constexpr OptionKey SoundWav{"NOTIFICATION", "SOUNDWAV", "0"};
inline constexpr OptionKey FlashIcon{"NOTIFICATION", "FLASHICON", "1"};
inline constexpr OptionKey WavFile{"NOTIFICATION", "WAVFILE", ""};

} // namespace OptionKeys
