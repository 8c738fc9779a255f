// The panel's "always allow this site": the page's host name, from outside, checked and added
// to WhiteList.txt as one entry (the allowed list's host rule: the site and its subdomains),
// and the answer {"type":"allowed","id":..,"result":..} that the extension waits for.
#pragma once

#include <cstdint>
#include <string>

class AllowRequest {
public:
    // True, with `entry` in lower case, for a plain host name as an address bar holds one:
    // labels of ASCII letters, digits and hyphens (none first or last), 1 to 63 of them each,
    // joined by single dots, 253 in all at most. A port, a user, a path, brackets, blanks,
    // escapes, a trailing dot or anything else is refused.
    static bool HostEntry(const std::string& host, std::string& entry);

    // Adds `host` to WhiteList.txt in the registered install directory
    // (settings/AllowedListFile) and says how it went: "added", "present", "full", or
    // "failed" (a refused name, no directory registered, the file unreadable or not written).
    static std::string Carry(const std::string& host);
    // One attempt that never waits: Carry's answer, or an empty one while the request is worth
    // another attempt: another writer holds the list's lock, or no data folder is registered
    // yet (a first start from the browser registers one a moment later).
    static std::string TryCarry(const std::string& host);

    static std::string Answer(std::uint64_t id, const std::string& result);
};
