// velmora-setup: the installer's tool. Registers where Velmora's data files live and which
// program opens web pages when the desktop's opener cannot, writes the browsers' manifests for
// velmora-host, and starts Velmora the way the menu entry and the browser's host do.
#include "BrowserHosts.h"
#include "DataFolder.h"
#include "StartCommand.h"
#include "WebBrowser.h"

#include <cstdio>
#include <cstring>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: velmora-setup install-path DIR      register DIR as the data folder (created if\n"
    "                                          needed), then do what web-browser does\n"
    "       velmora-setup web-browser           register the system's web browser for .htm\n"
    "                                          pages, unless one is registered already\n"
    "       velmora-setup show                  print the registered data folder\n"
    "       velmora-setup browser-hosts [HOST]  write velmora-host's manifests for the\n"
    "                                          browsers installed here, for this user\n"
    "       velmora-setup start [ARGS...]       register the default data folder if none\n"
    "                                          is, then run velmora with ARGS\n"
    "       velmora-setup --help | --version\n";

bool Is(const char* arg, const char* name) {
    return std::strcmp(arg, name) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (Is(argv[1], "--help") || Is(argv[1], "-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && Is(argv[1], "--version")) {
        std::printf("velmora-setup %s\n", VELMORA_VERSION);
        return 0;
    }
    if (argc == 3 && Is(argv[1], "install-path") && *argv[2])
        return DataFolder::Register(argv[2]);
    if (argc == 2 && Is(argv[1], "show"))
        return DataFolder::Show();
    if (argc == 2 && Is(argv[1], "web-browser"))
        return WebBrowser::Register();
    if ((argc == 2 || argc == 3) && Is(argv[1], "browser-hosts"))
        return BrowserHosts::Run(argc == 3 ? argv[2] : nullptr);
    if (argc >= 2 && Is(argv[1], "start"))
        return StartCommand::Run(argc, argv);
    std::fputs(kUsage, stderr);
    return 2;
}
