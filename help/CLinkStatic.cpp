#include "CLinkStatic.h"

#include "platform/CommandLine.h"
#include "platform/RegistryKey.h"
#include "platform/Shell.h"

#include <cstring>
#include <string>

namespace {
constexpr std::size_t kBufferSize = 520;
constexpr LONG kValueSize = 260;

// What a user types for a web page: "www.example.com", "example.com/popup.htm". No scheme
// ("scheme://" or "mailto:"), and the start of a host name rather than of a path or an
// option; blanks and control characters belong to no host.
bool LooksLikeHostAddress(const std::string& text) {
    if (text.empty() || text.find("://") != std::string::npos)
        return false;
    static const char mailto[] = "mailto:";
    bool isMailto = text.size() >= sizeof mailto - 1;
    for (std::size_t i = 0; isMailto && i < sizeof mailto - 1; ++i)
        isMailto = (text[i] | 0x20) == mailto[i];
    if (isMailto)
        return false;
    const auto first = static_cast<unsigned char>(text[0]);
    const bool hostStart = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                           (first >= '0' && first <= '9') || first >= 0x80;
    if (!hostStart)
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return false;
    return true;
}
} // namespace

LONG CLinkStatic::ReadDefaultValue(HKEY root, LPCSTR subKey, LPSTR value) {
    RegistryKey key;
    LONG rc = RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE, key.Out());
    if (rc != ERROR_SUCCESS)
        return rc;
    char data[kValueSize] = {};
    LONG size = kValueSize;
    rc = RegQueryValueA(key.Get(), nullptr, data, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    data[kValueSize - 1] = '\0';
    std::strcpy(value, data);
    return ERROR_SUCCESS;
}

int CLinkStatic::OpenAddress(LPCSTR address, int showCommand) {
    int shellResult =
        ShellResult(ShellExecuteA(nullptr, "open", address, nullptr, nullptr, showCommand));
    // Not an existing path and no scheme: the shell takes neither, but the user means a
    // web address. The fallback below still gets the address as it was given.
    if (shellResult == ERROR_FILE_NOT_FOUND && address && LooksLikeHostAddress(address)) {
        const std::string web = std::string("http://") + address;
        shellResult =
            ShellResult(ShellExecuteA(nullptr, "open", web.c_str(), nullptr, nullptr, showCommand));
    }
    if (static_cast<unsigned>(shellResult) > 32)
        return shellResult;

    char buffer[kBufferSize] = {};
    if (ReadDefaultValue(HKEY_CLASSES_ROOT, ".htm", buffer) != ERROR_SUCCESS)
        return shellResult;
    std::string key = buffer;
    key += "\\shell\\open\\command";
    if (key.size() >= kBufferSize)
        return shellResult;
    if (ReadDefaultValue(HKEY_CLASSES_ROOT, key.c_str(), buffer) != ERROR_SUCCESS)
        return shellResult;

    std::string command = buffer;
    std::size_t at = command.find("\"%1\"");
    if (at == std::string::npos)
        at = command.find("%1");
    if (at != std::string::npos)
        command.erase(at);
    // With no program before the placeholder the address itself would be started as one.
    if (command.find_first_not_of(" \t") == std::string::npos)
        return shellResult;
    command += ' ';
    command += CommandLine::QuoteArgument(address ? address : "");
    // A command line cut to fit would start something other than what was registered.
    if (command.size() >= kBufferSize)
        return shellResult;
    return static_cast<int>(WinExec(command.c_str(), static_cast<UINT>(showCommand)));
}
