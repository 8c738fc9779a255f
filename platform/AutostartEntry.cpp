/*
 * Turns a value name and a program path into a desktop entry file in the autostart directory, and
 * deletes it again. Write checks the name and builds the whole text before it touches the disk, so
 * input that cannot be expressed creates neither directory nor file. Remove applies the same name
 * check and builds the same file name, so it finds what Write made.
 */
#include "AutostartEntry.h"

#include "AtomicFile.h"
#include "ConfigDirectory.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        unsigned minimum;
        if (c < 0x80) {
            ++i;
            // Lead bytes 0xC0 and 0xC1 match no branch: they could only start overlong forms of
            // ASCII.
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            minimum = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            minimum = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            minimum = 0x10000;
        } else {
            return false;
        }
        // The lead byte and its continuation bytes must all be there: with 2 bytes left and extra
        // at 2, the sequence is cut off.
        if (text.size() - i <= extra)
            return false;
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
        // bytes. E2 82 AC starts as 0x2, grows to 0x82 and ends as 0x20AC.
        unsigned codePoint = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (t & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past the Unicode range: E0 80 AF decodes
        // to 0x2F, below the minimum of 0x800.
        if (codePoint < minimum || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool HasControlBytes(const std::string& text, bool allowWhitespace) {
    // Unsigned on purpose: as signed chars, UTF-8 bytes from 0x80 up would be negative and count
    // as control bytes.
    for (unsigned char c : text) {
        if (allowWhitespace && (c == '\t' || c == '\n' || c == '\r'))
            continue;
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// The string-level escapes of a desktop entry value.
std::string EscapeString(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Recurses up to the nearest ancestor that exists, then creates the missing levels on the way
// back. EEXIST counts as success because another process may make the directory between the stat
// and the mkdir.
bool MakeDirectories(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash)))
        return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string AutostartEntry::Directory() {
    return ConfigDirectory::Get() + "/autostart";
}

bool AutostartEntry::IsMirrorable(const std::string& valueName) {
    // The name becomes part of a file name, so a slash would point into another directory.
    if (valueName.empty() || valueName == "." || valueName == ".." ||
        valueName.find('/') != std::string::npos)
        return false;
    return IsValidUtf8(valueName) && !HasControlBytes(valueName, false);
}

bool AutostartEntry::ExecValue(const std::string& path, std::string& exec) {
    if (path.empty() || !IsValidUtf8(path) || HasControlBytes(path, true))
        return false;
    // Quoting level: one argument in double quotes, with the four reserved characters
    // escaped; a literal percent sign is doubled so it is no field code.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // String level, undone by the reader before it looks at the quotes.
    exec = EscapeString(quoted);
    return true;
}

bool AutostartEntry::Content(const std::string& valueName, const std::string& path,
                             std::string& content) {
    std::string exec;
    if (!ExecValue(path, exec))
        return false;
    // Only backslashes are escaped here, as Write has already refused names with control bytes
    // through IsMirrorable; a direct caller of Content has to check the name itself.
    std::string name;
    for (char c : valueName) {
        if (c == '\\')
            name += "\\\\";
        else
            name += c;
    }
    // Readers skip spaces after the equals sign, so a leading one is written as \s; further spaces
    // are then kept as they are.
    if (!name.empty() && name.front() == ' ')
        name = "\\s" + name.substr(1);
    // TryExec is a plain string, looked at before Exec: once the program is gone the
    // session skips the entry instead of failing to start it at every login.
    const std::string tryExec = EscapeString(path);
    content = "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=" +
              name +
              "\n"
              "TryExec=" +
              tryExec +
              "\n"
              "Exec=" +
              exec +
              "\n"
              "X-GNOME-Autostart-enabled=true\n";
    return true;
}

bool AutostartEntry::Write(const std::string& valueName, const std::string& path) {
    std::string content;
    if (!IsMirrorable(valueName) || !Content(valueName, path, content))
        return false;
    std::string dir = Directory();
    if (!MakeDirectories(dir))
        return false;
    return AtomicFile::Replace(dir + "/" + valueName + ".desktop", content, 0644);
}

bool AutostartEntry::Remove(const std::string& valueName) {
    if (!IsMirrorable(valueName))
        return false;
    std::string file = Directory() + "/" + valueName + ".desktop";
    // An entry that is already gone counts as removed.
    return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}
