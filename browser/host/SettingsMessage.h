// What the host tells the extension: blocking on or off, the suspend key, the allowed list and
// whether Velmora runs, as
// {"type":"settings","disabled":..,"hotkeyIndex":..,"allowed":[..],"running":..}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SettingsMessage {
public:
    struct Settings {
        std::int32_t disabled = 0;
        std::int32_t hotkeyIndex = 0;
        std::vector<std::string> allowed; // UTF-8
        bool running = false;             // Velmora, as the host last looked
        bool operator==(const Settings&) const = default;
    };

    // The JSON text, at most `limit` bytes: entries that do not fit are left off from the
    // end, whole; `kept` tells how many went in. Bytes that are not UTF-8 become U+FFFD.
    static std::string Build(const Settings& settings, std::size_t limit, std::size_t& kept);
};
