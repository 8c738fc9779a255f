// The session's autostart entry that mirrors a value of the machine's Run key, so that a
// program registered to start with the system really starts with the desktop session.
#pragma once

#include <string>

class AutostartEntry {
public:
    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static std::string Directory();

    // A value name becomes "<name>.desktop"; names that are no plain file name are not
    // mirrored, and neither are names a desktop entry cannot carry (control bytes, not UTF-8).
    static bool IsMirrorable(const std::string& valueName);

    // The command line as the Exec key holds it: the path as one quoted argument, escaped for
    // the quoting rules and then for the string rules of desktop entries. False when the path
    // cannot be expressed (empty, not UTF-8, control bytes other than tab, LF and CR).
    static bool ExecValue(const std::string& path, std::string& exec);

    // Whole text of the entry; false when ExecValue fails.
    static bool Content(const std::string& valueName, const std::string& path,
                        std::string& content);

    // Writes (atomically) or removes <Directory()>/<valueName>.desktop.
    static bool Write(const std::string& valueName, const std::string& path);
    static bool Remove(const std::string& valueName);
};
