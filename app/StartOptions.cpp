/*
 * Handles what the program prints before its window exists. Answer matches the arguments against
 * fixed texts and tells the caller whether to end. NoticeMissingDataFolder first tries to read a
 * usable folder; when that fails it asks IsRegistered what is stored and PrivateDirectory how that
 * folder stands, then picks a message and a command to paste. ShellWord quotes the paths in those
 * commands, while the messages show the stored path in double quotes.
 */
#include "StartOptions.h"

#include "platform/DataDirectory.h"
#include "platform/PrivateDirectory.h"
#include "settings/InstallPath.h"

#include <cctype>
#include <cstring>
#include <string>

#ifndef VELMORA_VERSION
#error "the build passes VELMORA_VERSION"
#endif

namespace {

constexpr char kUsage[] =
    "usage: velmora [--help | --version]\n"
    "\n"
    "The control centre of a popup-advertisement blocker. It lives in the notification\n"
    "area, shows every popup the browser-side component closes, keeps the settings, the\n"
    "allowed addresses and a history log, and publishes them in a shared record. It runs\n"
    "until its exit command, the end of the session, SIGTERM, SIGINT or SIGHUP. Other\n"
    "arguments are ignored.\n"
    "\n"
    "Files:\n"
    "  data folder       option.ini, WhiteList.txt, Log.txt in the folder registered as\n"
    "                    \"InstallPath\" (velmora-setup show); velmora never registers it,\n"
    "                    and never uses one that another user owns or may write in\n"
    "  registry store    $XDG_CONFIG_HOME/velmora/registry.reg, or $VELMORA_REGISTRY\n"
    "  autostart entry   $XDG_CONFIG_HOME/autostart/velmora.desktop\n"
    "  shared record     Varnel and VarnelMutex in $XDG_RUNTIME_DIR, else in\n"
    "                    velmora-UID under $TMPDIR or /tmp\n"
    "  help page         help.htm beside the program, else ../share/velmora/help.htm\n"
    "\n"
    "Environment:\n"
    "  XDG_RUNTIME_DIR   folder of the shared record (must be the user's own, mode 0700)\n"
    "  TMPDIR            base of that folder when XDG_RUNTIME_DIR is unset\n"
    "  XDG_CONFIG_HOME   folder of the registry store and autostart entry (~/.config)\n"
    "  XDG_DATA_HOME     where velmora-setup start puts the data folder (~/.local/share)\n"
    "  HOME              base of both defaults\n"
    "  VELMORA_REGISTRY  the registry store file, instead of the default\n"
    "  QT_QPA_PLATFORM   Qt's window platform; offscreen is chosen when there is no display\n"
    "  DISPLAY, WAYLAND_DISPLAY  the display to show the tray icon on\n"
    "\n"
    "Related programs:\n"
    "  velmora-setup     registers the data folder (install-path DIR, show) and starts\n"
    "                    velmora after registering the default one if none is (start)\n"
    "  varnel            plays the browser-side component over the shared record\n";

// Whether "InstallPath" has a value at all, usable or not, and how to show it. A value too
// long to read is shown by its length only, and `value` stays empty: no folder is checked.
bool IsRegistered(std::string& shown, std::string& value) {
    // False here means no value at all, which the notice words differently from a value that is
    // present but unusable.
    std::string stored;
    if (!InstallPath::Stored(stored))
        return false;
    if (!InstallPath::Fits(stored)) {
        shown = "(longer than the " + std::to_string(InstallPath::BufferSize - 1) +
                " bytes velmora reads)";
        return true;
    }
    value = stored;
    shown = "\"" + value + "\"";
    return true;
}

// A word the shell passes on unchanged.
std::string ShellWord(const std::string& text) {
    // An empty word is not plain, so it comes out as a pair of single quotes and still counts as
    // one argument.
    bool plain = !text.empty();
    // The cast matters: isalnum is undefined for negative values, which bytes above 127 can be
    // where char is signed.
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("/._-+,:@%", c))
            plain = false;
    if (plain)
        return text;
    // Inside single quotes the shell takes everything literally except the closing quote. Each
    // quote in the text therefore closes the string, adds an escaped quote and opens it again:
    // it's becomes 'it'\''s', and /srv/a b becomes '/srv/a b'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

// Scans from left to right and stops at the first match, so "--version --help" prints only the
// version. Nothing is printed when it returns false.
bool StartOptions::Answer(int argc, char** argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        // Whatever follows "--" is not looked at: "velmora -- --help" starts the program.
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, out);
            return true;
        }
        // The version is joined to the text at compile time, so the build must define
        // VELMORA_VERSION as a quoted string.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("velmora " VELMORA_VERSION "\n", out);
            return true;
        }
    }
    return false;
}

// Returns false without printing when the folder can be read; otherwise it prints one reason and
// one fix, and returns true.
bool StartOptions::NoticeMissingDataFolder(std::FILE* err) {
    CString usable;
    if (InstallPath::Read(usable))
        return false;
    std::string registered;
    std::string value;
    const bool isRegistered = IsRegistered(registered, value);
    // With nothing registered there is no path to check. Unusable matches neither of the two
    // ownership branches, so the last message is reached.
    const PrivateDirectory::Standing standing =
        isRegistered ? PrivateDirectory::Check(value) : PrivateDirectory::Standing::Unusable;
    // This case returns early because its cure is a chmod on the folder already registered; the
    // other cases share the command below, which registers a folder. The path appears twice:
    // quoted for reading, then as a shell word for pasting.
    if (standing == PrivateDirectory::Standing::OthersMayWrite) {
        std::fprintf(err,
                     "velmora: the registered data folder %s is not used: other users can "
                     "write in it, so settings and the history log are not kept.\n"
                     "velmora: to fix it, run: chmod go-w %s\n",
                     registered.c_str(), ShellWord(value).c_str());
        return true;
    }
    // Ownership is tested before isRegistered, since a folder of another user is registered too
    // and would otherwise get the general message.
    if (standing == PrivateDirectory::Standing::OthersOwn)
        std::fprintf(err,
                     "velmora: the registered data folder %s is not used: it belongs to "
                     "another user, so settings and the history log are not kept.\n",
                     registered.c_str());
    else if (isRegistered)
        std::fprintf(err,
                     "velmora: the registered data folder %s is not a folder velmora can "
                     "write to: settings and the history log are not kept.\n",
                     registered.c_str());
    else
        std::fputs("velmora: no data folder is registered: settings and the history log are "
                   "not kept.\n",
                   err);
    // Suggests a velmora folder under the data directory: a base of /srv/data gives "velmora-setup
    // install-path /srv/data/velmora". Without a base the word DIR stands in for a path the user
    // must choose.
    const std::string base = DataDirectory::Get();
    const std::string fix = "velmora-setup install-path " +
                            (base.empty() ? std::string("DIR") : ShellWord(base + "/velmora"));
    std::fprintf(err, "velmora: to fix it, run: %s\n", fix.c_str());
    return true;
}
