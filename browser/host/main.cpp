// velmora-host: the native-messaging host that carries the extension's reports into the
// shared record and Velmora's settings back to the extension.
//
// The browser starts it with arguments of its own (the calling extension's origin, or a
// manifest path and an add-on id); none of them is used, as the manifest already names the
// only extension allowed to call. None of them starts with a dash either, so --help alone
// can only come from a person at a terminal.
#include "BrowserStart.h"
#include "NativeHost.h"

#include "platform/PipeIo.h"
#include "platform/TerminationFlag.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[] =
    "usage: velmora-host [--help]\n"
    "\n"
    "The native-messaging host of Velmora's browser extension. Chromium and Firefox ESR\n"
    "start it themselves, through the host manifests the package installs (or\n"
    "velmora-setup browser-hosts writes for one user), and talk to it over its standard\n"
    "input and output in the browsers' native-messaging framing: it carries each popup the\n"
    "extension refused or closed into the shared record for velmora, and velmora's\n"
    "settings back to the extension. When velmora does not run and \"打开IE时启动Velmora\"\n"
    "is ticked, it starts velmora. Run by hand it only waits for a browser's messages.\n"
    "The browser's own arguments are ignored.\n"
    "\n"
    "Files:\n"
    "  shared record     Varnel and VarnelMutex in $XDG_RUNTIME_DIR, else in\n"
    "                    velmora-UID under $TMPDIR or /tmp\n"
    "  data folder       WhiteList.txt, the allowed addresses, in the folder registered\n"
    "                    as \"InstallPath\"\n"
    "  registry store    $XDG_CONFIG_HOME/velmora/registry.reg, or $VELMORA_REGISTRY\n";

bool AsksForHelp(int argc, char** argv) {
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

} // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    PipeIo::IgnoreBrokenPipe();
    TerminationFlag::Install();
    BrowserStart::StartIfWanted();
    NativeHost host(NativeHost::Options{});
    return host.Run();
}
