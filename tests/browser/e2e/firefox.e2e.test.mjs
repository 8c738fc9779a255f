// The shared cases in headless Firefox ESR with the real add-on, the real native host
// (started by the browser through the manifest in its private HOME) and a running velmora,
// all in a private temporary root. Run directly with node; exits 77 (skipped) when no Firefox
// ESR is installed.

import { FIREFOX_BINARY, firefoxAvailable } from "./firefox.mjs";
import { startFirefox } from "./firefox-driver.mjs";
import { builtBinaries, playCases } from "./suite.mjs";

if (!firefoxAvailable()) {
    console.log(`SKIPPED: no Firefox ESR at ${FIREFOX_BINARY} (Debian's package "firefox-esr" provides it)`);
    process.exit(77);
}

const binaries = builtBinaries({ addon: true });

playCases("Firefox ESR", ({ root, velmora }) =>
    startFirefox({
        addonDir: binaries.addon,
        root,
        hostPath: binaries.host,
        setupBinary: binaries.setup,
        env: velmora.env,
    }),
);
