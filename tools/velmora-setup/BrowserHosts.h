// The per-user step of installing the browser side: the native-messaging host manifests in
// the folders where Chromium, Google Chrome and Firefox look for them.
#pragma once

#include <string>
#include <vector>

class BrowserHosts {
public:
    struct Manifest {
        std::string path;    // absolute file name
        std::string content; // JSON
        // The browser counts as there when one of these programs is in PATH or the user's
        // folder of the browser exists.
        std::vector<const char*> programs;
        std::string userFolder;
    };

    // The three manifests for `hostPath`: Chromium's and Google Chrome's under
    // `configDirectory`, naming `extensionId`; Firefox's under `homeDirectory`, naming the
    // add-on id. A browser whose folder cannot be known (an empty directory) is left out.
    static std::vector<Manifest> Build(const std::string& hostPath, const std::string& extensionId,
                                       const std::string& configDirectory,
                                       const std::string& homeDirectory);

    // `velmora-setup browser-hosts [HOST]`: writes the manifests of the user running it for
    // the browsers that are there, each replaced whole, and prints their paths. HOST defaults
    // to the installed host beside this program's install.
    static int Run(const char* hostArgument);
};
