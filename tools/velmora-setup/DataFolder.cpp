#include "DataFolder.h"

#include "WebBrowser.h"

#include "platform/DataDirectory.h"
#include "platform/PrivateDirectory.h"
#include "settings/InstallPath.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int DataFolder::Register(const char* dirArgument) {
    std::error_code ec;
    fs::path dir = fs::absolute(fs::path(dirArgument), ec);
    if (ec) {
        std::fprintf(stderr, "velmora-setup: %s: %s\n", dirArgument, ec.message().c_str());
        return 1;
    }
    std::string text = dir.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (!InstallPath::Fits(text)) {
        std::fprintf(stderr, "velmora-setup: %s: path longer than %zu bytes\n", text.c_str(),
                     static_cast<std::size_t>(InstallPath::BufferSize) - 1);
        return 1;
    }
    // The folder will hold the user's browsing history: nobody else may look in.
    if (!PrivateDirectory::Make(text)) {
        std::fprintf(stderr, "velmora-setup: cannot create %s\n", text.c_str());
        return 1;
    }
    if (!InstallPath::Write(text)) {
        std::fprintf(stderr, "velmora-setup: cannot write the registry store\n");
        return 1;
    }
    // The data folder is what the program cannot do without; a browser that could not be
    // registered was reported and leaves only the fallback for addresses unset.
    WebBrowser::Register();
    return 0;
}

int DataFolder::Show() {
    std::string path;
    if (!InstallPath::Stored(path)) {
        std::fprintf(stderr, "velmora-setup: no install path is set\n");
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}

void DataFolder::RegisterDefaultIfNone() {
    std::string registered;
    if (InstallPath::Stored(registered))
        return;
    const std::string base = DataDirectory::Get();
    if (base.empty() || base.front() != '/') {
        std::fprintf(stderr, "velmora-setup: no home folder to keep the data in: set "
                             "XDG_DATA_HOME or HOME\n");
        return;
    }
    // Register makes the folder (private) and says when it cannot.
    const std::string dir = base + "/velmora";
    Register(dir.c_str());
}
