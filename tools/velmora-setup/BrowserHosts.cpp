#include "BrowserHosts.h"

#include "platform/AtomicFile.h"
#include "platform/ConfigDirectory.h"
#include "platform/Kernel.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef VELMORA_HOST_FROM_SETUP
#define VELMORA_HOST_FROM_SETUP "../libexec/velmora/velmora-host"
#endif
#ifndef VELMORA_CHROMIUM_EXTENSION_ID
#define VELMORA_CHROMIUM_EXTENSION_ID "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kHostName = "org.velmora.host";
constexpr const char* kFirefoxAddonId = "velmora@velmora.invalid";

std::string ManifestText(const std::string& hostPath, const char* callers,
                         const std::string& caller) {
    nlohmann::ordered_json manifest;
    manifest["name"] = kHostName;
    manifest["description"] = "Velmora: carries blocked-popup reports to the control centre";
    manifest["path"] = hostPath;
    manifest["type"] = "stdio";
    manifest[callers] = nlohmann::json::array({caller});
    return manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string DefaultHostPath() {
    char self[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length == 0 || length >= sizeof self - 1)
        return {};
    return (fs::path(std::string(self, length)).parent_path() / VELMORA_HOST_FROM_SETUP)
        .lexically_normal()
        .string();
}

} // namespace

std::vector<BrowserHosts::Manifest> BrowserHosts::Build(const std::string& hostPath,
                                                        const std::string& extensionId,
                                                        const std::string& configDirectory,
                                                        const std::string& homeDirectory) {
    std::vector<Manifest> manifests;
    const std::string file = std::string(kHostName) + ".json";
    const std::string origin = "chrome-extension://" + extensionId + "/";
    if (!configDirectory.empty()) {
        for (const char* browser : {"chromium", "google-chrome"})
            manifests.push_back({configDirectory + "/" + browser + "/NativeMessagingHosts/" + file,
                                 ManifestText(hostPath, "allowed_origins", origin)});
    }
    if (!homeDirectory.empty())
        manifests.push_back({homeDirectory + "/.mozilla/native-messaging-hosts/" + file,
                             ManifestText(hostPath, "allowed_extensions", kFirefoxAddonId)});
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
    if (!fs::is_regular_file(host, ec))
        std::fprintf(stderr, "velmora-setup: warning: %s does not exist (yet)\n", host.c_str());

    const std::string config = ConfigDirectory::Get();
    const char* homeValue = std::getenv("HOME");
    const std::string home = homeValue && homeValue[0] == '/' ? homeValue : "";
    if (home.empty())
        std::fprintf(stderr, "velmora-setup: HOME is not an absolute path: no Firefox manifest\n");

    int failures = 0;
    for (const Manifest& manifest : Build(host, VELMORA_CHROMIUM_EXTENSION_ID,
                                          config.empty() || config[0] != '/' ? "" : config, home)) {
        fs::create_directories(fs::path(manifest.path).parent_path(), ec);
        if (!AtomicFile::Replace(manifest.path, manifest.content, 0644)) {
            std::fprintf(stderr, "velmora-setup: cannot write %s\n", manifest.path.c_str());
            ++failures;
            continue;
        }
        std::printf("%s\n", manifest.path.c_str());
    }
    return failures ? 1 : 0;
}
