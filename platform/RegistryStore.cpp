/*
 * Keeps registry keys and their values in memory and carries them to and from one text file. Read
 * fills a store through Parse, and Serialize writes the same format back. Modify runs the whole
 * cycle under a lock file: read, let the caller edit, set a corrupt file aside, replace. Two
 * members steer it: m_state tells whether the file on disk may be replaced, and m_changed whether
 * there is anything to write. Keys are looked up by their case-folded path, while the spelling to
 * write out stays in the key itself.
 */
#include "RegistryStore.h"

#include "AtomicFile.h"
#include "CaseFold.h"
#include "ConfigDirectory.h"
#include "RegularFileText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kFormatTag = "VelmoraRegistry 1";
const char* const kHives[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

const char kHex[] = "0123456789ABCDEF";

// Takes both letter cases, though the writers here emit capitals. The result -1 lets callers spot
// a bad digit with a plain sign test.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsPrintable(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

// UnquoteBytes reverses this. The bytes a, ", 0x1F come out as "a\"\x1F". Line breaks are escaped
// too, so a value can't spill onto a second line of the file.
std::string QuoteBytes(const std::string& bytes) {
    std::string out = "\"";
    // Unsigned, so that a byte from 0x80 up gives c >> 4 in 8..15 and not a negative index into
    // kHex.
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (IsPrintable(c)) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    out += '"';
    return out;
}

// Reads a quoted byte string starting at text[pos] == '"'; leaves pos after the closing quote.
bool UnquoteBytes(std::string_view text, std::size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            if (!IsPrintable(static_cast<unsigned char>(c)))
                return false;
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the string is malformed.
        if (++pos >= text.size())
            return false;
        char e = text[pos];
        if (e == '"' || e == '\\') {
            out += e;
        } else if (e == 'x' && pos + 2 < text.size() && HexDigit(text[pos + 1]) >= 0 &&
                   HexDigit(text[pos + 2]) >= 0) {
            // For \x9C this is 9 * 16 + 12 = 156. The loop's own ++pos then steps past the second
            // digit.
            out += static_cast<char>(HexDigit(text[pos + 1]) * 16 + HexDigit(text[pos + 2]));
            pos += 2;
        } else {
            return false;
        }
    }
    // The text ended before a closing quote.
    return false;
}

// The backslash is printable and passes through as the separator. '%' becomes %25, so
// UnescapeKeyPath can take each '%' it meets as the start of an escape.
std::string EscapeKeyPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (IsPrintable(c) && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

bool UnescapeKeyPath(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!IsPrintable(static_cast<unsigned char>(c)))
            return false;
        if (c != '%') {
            out += c;
            continue;
        }
        // Two digits must follow: "%4" at the end of the text fails on length, before text[i + 2]
        // is touched.
        if (i + 2 >= text.size() || HexDigit(text[i + 1]) < 0 || HexDigit(text[i + 2]) < 0)
            return false;
        out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
        i += 2;
    }
    return true;
}

// A key path is valid when it starts at a hive and has no empty component.
bool IsValidKeyPath(const std::string& path) {
    // Without a backslash, slash is npos and substr returns the whole path, so a bare hive name is
    // valid.
    std::size_t slash = path.find('\\');
    if (!RegistryStore::IsHiveName(path.substr(0, slash)))
        return false;
    while (slash != std::string::npos) {
        std::size_t next = path.find('\\', slash + 1);
        std::size_t end = next == std::string::npos ? path.size() : next;
        // Catches a doubled backslash and a trailing one. In "HKEY_CURRENT_USER\" the backslash is
        // at 17 and the end at 18, so the last component is empty.
        if (end == slash + 1)
            return false;
        slash = next;
    }
    return true;
}

bool ParseDecimal(std::string_view text, DWORD& value) {
    // Ten digits are enough for the largest DWORD, 4294967295, and keep v far from overflowing
    // before the range test below. 4294967296 passes here and is refused there.
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    value = static_cast<DWORD>(v);
    return true;
}

std::string DefaultFilePath() {
    // A variable that is set but empty counts as not set.
    if (const char* explicitPath = std::getenv("VELMORA_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    return ConfigDirectory::Get() + "/velmora/registry.reg";
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives ".". Both "/" and "." are their own
// parent, which is what ends the recursion in MakeDirectories.
std::string ParentOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the missing levels from the top down by recursing into the parent first. An existing
// path succeeds only if it is a directory.
bool MakeDirectories(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = ParentOf(dir);
    if (parent != dir && !MakeDirectories(parent))
        return false;
    // Another process may create the directory between the stat above and this call, so EEXIST
    // counts as success.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Serialises writers across threads and processes. The lock lives in its own file because
// the store file itself is replaced by every write; flock() dies with its owner.
class WriterLock {
public:
    // Waits until the lock is free. Each instance opens the file anew, and flock() ties the lock
    // to that open, so two threads of one process exclude each other as well. O_CLOEXEC keeps a
    // program started meanwhile from inheriting the descriptor and holding the lock on.
    explicit WriterLock(const std::string& storePath) {
        m_fd =
            ::open((storePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            // A signal may interrupt the wait, which is no failure: try again. After any other
            // error m_fd goes back to -1, so Held() reports it and the destructor closes nothing.
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    // A copy would close the same descriptor a second time and drop the lock early.
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Keeps the corrupt file under a name of its own; the link leaves the original in place
// until the atomic replace swaps the new store in, so nothing is ever missing.
bool SetCorruptFileAside(const std::string& path) {
    // Tries .corrupt, then .corrupt.1 up to .corrupt.99. link() fails with EEXIST on a taken name,
    // so earlier damaged copies are not overwritten.
    for (int n = 0; n < 100; ++n) {
        std::string aside = path + ".corrupt";
        if (n > 0)
            aside += "." + std::to_string(n);
        if (::link(path.c_str(), aside.c_str()) == 0)
            return true;
        // An error other than a taken name would recur for the other names too, so go on to
        // copying.
        if (errno != EEXIST)
            break;
    }
    // A file system without hard links: copy the damaged bytes instead.
    std::string content;
    if (RegularFileText::Read(path, content) != RegularFileText::Result::Read)
        return false;
    for (int n = 0; n < 100; ++n) {
        std::string aside = path + ".corrupt";
        if (n > 0)
            aside += "." + std::to_string(n);
        struct stat st;
        // lstat also sees a link that points nowhere, so such a name counts as taken.
        if (::lstat(aside.c_str(), &st) == 0)
            continue;
        return AtomicFile::Replace(aside, content, 0600);
    }
    // All hundred names are taken. Modify then refuses the change and leaves the corrupt file
    // where it is.
    return false;
}

} // namespace

std::string RegistryStore::FilePath() {
    return DefaultFilePath();
}

// The path must be the hive name alone: a path below a hive gives false.
bool RegistryStore::IsHiveName(const std::string& name) {
    for (const char* hive : kHives)
        if (CaseFold::Equal(name, hive))
            return true;
    return false;
}

// The store is empty for both a missing and an unreadable file. Only m_state tells them apart, and
// Modify relies on it to create the first but refuse the second.
RegistryStore RegistryStore::Read(const std::string& path) {
    RegistryStore store;
    std::string content;
    switch (RegularFileText::Read(path, content)) {
    case RegularFileText::Result::Missing:
        store.m_state = FileState::Missing;
        break;
    case RegularFileText::Result::NoDirectory:
    case RegularFileText::Result::Failed:
        store.m_state = FileState::Unreadable;
        break;
    case RegularFileText::Result::Read:
        store.Parse(content);
        break;
    }
    return store;
}

// The directory comes first because the lock file lives in it too. `change` runs with the lock
// held, so it must not call Modify for the same path: that call would wait for a lock its own
// caller holds.
LONG RegistryStore::Modify(const std::string& path,
                           const std::function<LONG(RegistryStore&)>& change) {
    if (!MakeDirectories(ParentOf(path)))
        return ERROR_ACCESS_DENIED;
    WriterLock lock(path);
    if (!lock.Held())
        return ERROR_ACCESS_DENIED;

    // Read only once the lock is held. A store read earlier could lack what another writer has
    // just saved, and the replace below would undo that.
    RegistryStore store = Read(path);
    if (store.m_state == FileState::Unreadable)
        return ERROR_ACCESS_DENIED;

    LONG result = change(store);
    // A failed or empty change leaves the file as it is, even a corrupt one, which is set aside
    // only when a new store is about to take its place.
    if (result != ERROR_SUCCESS || !store.m_changed)
        return result;

    if (store.m_state == FileState::Corrupt && !SetCorruptFileAside(path))
        return ERROR_ACCESS_DENIED;
    return AtomicFile::Replace(path, store.Serialize(), 0600) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

bool RegistryStore::Parse(const std::string& text) {
    // Whatever the store held before is dropped, so Parse replaces and does not merge.
    m_keys.clear();
    bool ok = ParseLines(text);
    // Keys read before the bad line go as well, so a corrupt file is not half loaded.
    if (!ok)
        m_keys.clear();
    m_state = ok ? FileState::Good : FileState::Corrupt;
    // Loading goes through EnsureKey and SetValue, which set this flag. Without the reset, Modify
    // would rewrite the file even when `change` did nothing.
    m_changed = false;
    return ok;
}

bool RegistryStore::ParseLines(const std::string& text) {
    bool sawTag = false;
    // Stays valid while later lines add keys, because inserting into a std::map does not move its
    // elements.
    Key* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its line end. start then becomes size + 1, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (line.empty() || line.front() == ';')
            continue;
        // Until the tag is seen, only blank lines and comments may come before it. Text with
        // nothing else passes as an empty store.
        if (!sawTag) {
            if (line != kFormatTag)
                return false;
            sawTag = true;
            continue;
        }
        if (line.front() == '[') {
            std::string path;
            // The closing bracket is the line's last character, so a ']' inside a key name needs
            // no escape.
            if (line.size() < 2 || line.back() != ']' ||
                !UnescapeKeyPath(line.substr(1, line.size() - 2), path) || !IsValidKeyPath(path))
                return false;
            // A repeated key line finds the key already there, which is how the two get merged.
            // Missing ancestors are created on the way.
            current = &EnsureKey(path);
            continue;
        }
        if (!current)
            return false;

        std::size_t pos = 0;
        std::string name;
        // '@' leaves the name empty, which is how the store marks the default value. A quoted
        // empty name is refused, so the default value has just one spelling.
        if (line.front() == '@')
            pos = 1;
        else if (!UnquoteBytes(line, pos, name) || name.empty())
            return false;
        if (pos >= line.size() || line[pos] != '=')
            return false;
        // The search starts after '=', so a colon in the name is passed over. For @=1:"x", pos is
        // 1 and colon is 3, the type is the one character between them, and the data starts at 4.
        std::size_t colon = line.find(':', pos + 1);
        DWORD type = 0;
        if (colon == std::string_view::npos ||
            !ParseDecimal(line.substr(pos + 1, colon - pos - 1), type))
            return false;
        pos = colon + 1;
        std::string data;
        // Nothing may follow the closing quote, not even a space.
        if (!UnquoteBytes(line, pos, data) || pos != line.size())
            return false;
        SetValue(current->path, name, type, data);
    }
    return true;
}

std::string RegistryStore::Serialize() const {
    std::string out = "; Velmora registry store. Written by the program: edit with care.\n";
    out += kFormatTag;
    out += '\n';
    // The map's order makes the text depend on the keys and not on the order they were created in.
    // Within a key, values keep their order of insertion.
    for (const auto& [folded, key] : m_keys) {
        out += "\n[" + EscapeKeyPath(key.path) + "]\n";
        for (const Value& value : key.values) {
            out += value.name.empty() ? std::string("@") : QuoteBytes(value.name);
            out += '=' + std::to_string(value.type) + ':' + QuoteBytes(value.data) + '\n';
        }
    }
    return out;
}

// Null also for a hive that holds no value yet, since it has no entry. Callers that ask whether a
// key exists need HasKey.
RegistryStore::Key* RegistryStore::FindKey(const std::string& keyPath) {
    auto it = m_keys.find(CaseFold::Fold(keyPath));
    return it == m_keys.end() ? nullptr : &it->second;
}

const RegistryStore::Key* RegistryStore::FindKey(const std::string& keyPath) const {
    auto it = m_keys.find(CaseFold::Fold(keyPath));
    return it == m_keys.end() ? nullptr : &it->second;
}

bool RegistryStore::HasKey(const std::string& keyPath) const {
    return IsHiveName(keyPath) || FindKey(keyPath) != nullptr;
}

bool RegistryStore::CreateKey(const std::string& keyPath) {
    // A hive always counts as present, so creating one returns false.
    if (!IsValidKeyPath(keyPath) || HasKey(keyPath))
        return false;
    // Walk down from the hive; a level that exists keeps its spelling, so "SoftWare\X"
    // lands below an existing "Software".
    std::size_t slash = keyPath.find('\\');
    // The path as it will be stored, built level by level. With "Software" present, "SoftWare\X"
    // takes the stored spelling at the first level and adds "\X" to it at the second.
    std::string canonical = keyPath.substr(0, slash);
    while (slash != std::string::npos) {
        std::size_t next = keyPath.find('\\', slash + 1);
        std::string level = keyPath.substr(0, next);
        std::string component = keyPath.substr(
            slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
        if (const Key* existing = FindKey(level)) {
            canonical = existing->path;
        } else {
            canonical += "\\" + component;
            // The index is folded from the caller's spelling, which gives the same entry as the
            // canonical one, as they differ only in case.
            m_keys[CaseFold::Fold(level)] = Key{canonical, {}};
        }
        slash = next;
    }
    // Reached only when at least the last level was new, since HasKey was false above.
    m_changed = true;
    return true;
}

RegistryStore::Key& RegistryStore::EnsureKey(const std::string& keyPath) {
    // The result doesn't matter: false means here that the key exists or is a bare hive, and the
    // code below handles both. An invalid path would end up as an entry, hence the rule that
    // callers check first.
    CreateKey(keyPath);
    if (Key* key = FindKey(keyPath))
        return *key;
    // A hive exists without an entry of its own until it holds a value.
    return m_keys[CaseFold::Fold(keyPath)] = Key{keyPath, {}};
}

// The pointer leads into the key's own vector, so it holds only until values of that key are added
// or deleted.
const RegistryStore::Value* RegistryStore::FindValue(const std::string& keyPath,
                                                     const std::string& name) const {
    const Key* key = FindKey(keyPath);
    if (!key)
        return nullptr;
    for (const Value& value : key->values)
        if (CaseFold::Equal(value.name, name))
            return &value;
    return nullptr;
}

// An invalid path is ignored without a report. Replacing a value keeps the spelling of its name
// from when it was created.
void RegistryStore::SetValue(const std::string& keyPath, const std::string& name, DWORD type,
                             const std::string& data) {
    if (!IsValidKeyPath(keyPath))
        return;
    Key* key = &EnsureKey(keyPath);
    // Set even if the new data equals the old, so Modify writes the file in that case too.
    m_changed = true;
    for (Value& value : key->values) {
        if (CaseFold::Equal(value.name, name)) {
            value.type = type;
            value.data = data;
            return;
        }
    }
    key->values.push_back(Value{name, type, data});
}

bool RegistryStore::DeleteValue(const std::string& keyPath, const std::string& name) {
    Key* key = FindKey(keyPath);
    if (!key)
        return false;
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
        if (CaseFold::Equal(it->name, name)) {
            // erase() invalidates the iterator, so the loop must end here. The key stays even when
            // its last value is gone.
            key->values.erase(it);
            m_changed = true;
            return true;
        }
    }
    return false;
}
