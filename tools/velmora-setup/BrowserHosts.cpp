/*
 * Writes the small JSON files through which a browser finds the native-messaging host. Run settles
 * the host path and the user's folders, and Build turns them into a list of manifests without
 * touching the disk. Run then goes through that list, skips browsers that are not there and
 * replaces the file of each of the others. Build leaves out a browser whose base folder is passed
 * as empty, which is how Run signals an unusable one.
 */
#include "BrowserHosts.h"

#include "ProgramSearch.h"

#include "platform/AtomicFile.h"
#include "platform/ConfigDirectory.h"
#include "platform/Kernel.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef VELMORA_HOST_FROM_SETUP
// Relative to the folder of the running program: /usr/bin/velmora-setup leads to
// /usr/libexec/velmora/velmora-host once the ".." is resolved.
#define VELMORA_HOST_FROM_SETUP "../libexec/velmora/velmora-host"
#endif
#ifndef VELMORA_CHROMIUM_EXTENSION_ID
#define VELMORA_CHROMIUM_EXTENSION_ID "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
#endif

namespace {

namespace fs = std::filesystem;

#if !defined(VELMORA_HOST_NAME) || !defined(VELMORA_HOST_DESCRIPTION) ||                           \
    !defined(VELMORA_FIREFOX_ADDON_ID)
#error "the build passes the browser side's names (cmake/BrowserNames.cmake)"
#endif
constexpr const char* kHostName = VELMORA_HOST_NAME;
constexpr const char* kFirefoxAddonId = VELMORA_FIREFOX_ADDON_ID;

// `callers` is the key that lists who may start the host, since Chromium-type browsers and Firefox
// name it differently. The ordered JSON type keeps the keys in the order set here. The replace
// handler puts a substitute character for invalid UTF-8, where dump would otherwise throw.
std::string ManifestText(const std::string& hostPath, const char* callers,
                         const std::string& caller) {
    nlohmann::ordered_json manifest;
    manifest["name"] = kHostName;
    manifest["description"] = VELMORA_HOST_DESCRIPTION;
    manifest["path"] = hostPath;
    manifest["type"] = "stdio";
    manifest[callers] = nlohmann::json::array({caller});
    return manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string DefaultHostPath() {
    char self[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    // A length that reaches the end of the buffer may mean a cut-off path, so it counts as a
    // failure. The empty result then fails Run's test for an absolute path.
    if (length == 0 || length >= sizeof self - 1)
        return {};
    return (fs::path(std::string(self, length)).parent_path() / VELMORA_HOST_FROM_SETUP)
        .lexically_normal()
        .string();
}

// A browser that is neither installed nor was ever used by this user gets no folder of ours.
bool IsThere(const BrowserHosts::Manifest& manifest) {
    for (const char* program : manifest.programs)
        if (ProgramSearch::InPath(program))
            return true;
    std::error_code ec;
    // The error_code form returns false where the folder cannot be examined, instead of throwing.
    return fs::is_directory(manifest.userFolder, ec);
}

} // namespace

std::vector<BrowserHosts::Manifest> BrowserHosts::Build(const std::string& hostPath,
                                                        const std::string& extensionId,
                                                        const std::string& configDirectory,
                                                        const std::string& homeDirectory) {
    std::vector<Manifest> manifests;
    const std::string file = std::string(kHostName) + ".json";
    // An extension origin is matched with its closing slash, so the slash belongs to the value.
    const std::string origin = "chrome-extension://" + extensionId + "/";
    if (!configDirectory.empty()) {
        const std::string chromium = configDirectory + "/chromium";
        const std::string chrome = configDirectory + "/google-chrome";
        manifests.push_back({chromium + "/NativeMessagingHosts/" + file,
                             ManifestText(hostPath, "allowed_origins", origin),
                             {"chromium", "chromium-browser"},
                             chromium});
        manifests.push_back({chrome + "/NativeMessagingHosts/" + file,
                             ManifestText(hostPath, "allowed_origins", origin),
                             {"google-chrome", "google-chrome-stable"},
                             chrome});
    }
    if (!homeDirectory.empty()) {
        const std::string mozilla = homeDirectory + "/.mozilla";
        manifests.push_back({mozilla + "/native-messaging-hosts/" + file,
                             ManifestText(hostPath, "allowed_extensions", kFirefoxAddonId),
                             {"firefox", "firefox-esr"},
                             mozilla});
    }
    return manifests;
}

int BrowserHosts::Run(const char* hostArgument) {
    std::string host = hostArgument ? std::string(hostArgument) : DefaultHostPath();
    if (host.empty() || host[0] != '/') {
        std::fprintf(stderr, "velmora-setup: the host path must be absolute: %s\n", host.c_str());
        return 1;
    }
    host = fs::path(host).lexically_normal().string();
    std::error_code ec;
    // Only a warning, because the manifest holds just the path and may be written before the host
    // is installed.
    if (!fs::is_regular_file(host, ec))
        std::fprintf(stderr, "velmora-setup: warning: %s does not exist (yet)\n", host.c_str());

    const std::string config = ConfigDirectory::Get();
    const char* homeValue = std::getenv("HOME");
    // A relative HOME would put the files under whatever folder the tool was started in, so it is
    // treated as unset. The configuration folder gets the same test below.
    const std::string home = homeValue && homeValue[0] == '/' ? homeValue : "";
    if (home.empty())
        std::fprintf(stderr, "velmora-setup: HOME is not an absolute path: no Firefox manifest\n");

    int failures = 0;
    int written = 0;
    for (const Manifest& manifest : Build(host, VELMORA_CHROMIUM_EXTENSION_ID,
                                          config.empty() || config[0] != '/' ? "" : config, home)) {
        if (!IsThere(manifest))
            continue;
        fs::create_directories(fs::path(manifest.path).parent_path(), ec);
        // Mode 0644 lets the owner write and everybody read. A failure is counted and the loop
        // goes on, so one unwritable folder does not keep the other browsers from getting their
        // manifest.
        if (!AtomicFile::Replace(manifest.path, manifest.content, 0644)) {
            std::fprintf(stderr, "velmora-setup: cannot write %s\n", manifest.path.c_str());
            ++failures;
            continue;
        }
        std::printf("%s\n", manifest.path.c_str());
        ++written;
    }
    // Finding no browser is reported but is not an error: the exit status stays 0.
    if (written == 0 && failures == 0)
        std::fprintf(stderr, "velmora-setup: no Chromium, Google Chrome or Firefox found: "
                             "no manifest written\n");
    return failures ? 1 : 0;
}
