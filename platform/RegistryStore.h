// The per-user file that holds every registry hive of the layer.
//
// Location: $VELMORA_REGISTRY when set, else $XDG_CONFIG_HOME/velmora/registry.reg (with
// XDG_CONFIG_HOME defaulting to ~/.config).
//
// Format: ASCII text, LF line ends (CR LF is accepted on reading).
//
//   ; lines starting with ';' and blank lines are ignored
//   VelmoraRegistry 1
//   [HKEY_LOCAL_MACHINE\Software\Korvath\velmora]
//   "InstallPath"=1:"/home/me/.local/share/velmora\x00"
//   @=1:"default value of the key\x00"
//
// - The first meaningful line is the format tag "VelmoraRegistry 1". An empty file is an
//   empty store.
// - A key line is '[', the full key path from its hive (HKEY_CLASSES_ROOT,
//   HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) with components joined by '\', and ']'. Each
//   existing key has its own line, ancestors included, so that an empty key survives. In a
//   component, bytes outside 0x20..0x7E and '%' are written %HH ('\' never occurs there).
// - A value line belongs to the key line above it: the value name in double quotes, or '@'
//   for the key's default value, '=', the value type in decimal (1 = REG_SZ), ':', and the
//   data bytes in double quotes. In names and data, bytes 0x20..0x7E stand for themselves
//   except '"' and '\', written \" and \\; every other byte (control bytes, the bytes of code
//   page 936 characters, the terminating zero that a REG_SZ keeps) is written \xHH.
// - Key paths and value names keep the case they were created with and match without regard
//   to ASCII case. A key that appears twice is merged; a value name that appears twice in a
//   key takes the last data.
// - Anything else makes the whole file corrupt: it reads as an empty store (see Modify).
#pragma once

#include "WinTypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class RegistryStore {
public:
    struct Value {
        std::string name; // "" is the default value
        DWORD type = 0;
        std::string data;
    };

    enum class FileState { Missing, Good, Corrupt, Unreadable };

    // The store file that the environment names now.
    static std::string FilePath();

    // Reads the store file; whatever cannot be read leaves an empty store.
    static RegistryStore Read(const std::string& path);

    // Re-reads the file under the writers' lock, lets `change` edit it and, when `change`
    // returns ERROR_SUCCESS and altered the store, replaces the file atomically. A corrupt
    // file is kept beside the store as registry.reg.corrupt (or .corrupt.N when that name is
    // taken) and the change starts from an empty store, so the program keeps working and the
    // damaged data stays for a person to look at. An unreadable file is refused
    // (ERROR_ACCESS_DENIED): writing would replace data we could not even look at.
    static LONG Modify(const std::string& path, const std::function<LONG(RegistryStore&)>& change);

    // Parses the text of a store file; false (and an empty store) when it is corrupt.
    bool Parse(const std::string& text);
    std::string Serialize() const;

    // Key paths are full paths from the hive, components separated by '\'.
    bool HasKey(const std::string& keyPath) const;
    // Creates the key and its missing ancestors; true when the key was new.
    bool CreateKey(const std::string& keyPath);
    const Value* FindValue(const std::string& keyPath, const std::string& name) const;
    void SetValue(const std::string& keyPath, const std::string& name, DWORD type,
                  const std::string& data);
    bool DeleteValue(const std::string& keyPath, const std::string& name);

    // True for the three hive names the layer knows, in any case.
    static bool IsHiveName(const std::string& name);

private:
    struct Key {
        std::string path;
        std::vector<Value> values;
    };

    bool ParseLines(const std::string& text);
    Key& EnsureKey(const std::string& keyPath); // valid paths only
    Key* FindKey(const std::string& keyPath);
    const Key* FindKey(const std::string& keyPath) const;

    std::map<std::string, Key> m_keys; // by folded path: parents sort before children
    FileState m_state = FileState::Missing;
    bool m_changed = false;
};
