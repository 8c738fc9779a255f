// The shared cases in headless Chromium with the real extension, the real native host
// (started by the browser through the test profile's manifest) and a running velmora, all in
// a private temporary root. Run directly with node; exits 77 (skipped) when no Chromium is
// installed.
import { mkdirSync } from "node:fs";
import path from "node:path";

import { CHROMIUM_BINARY, chromiumAvailable } from "./chromium.mjs";
import { startChromium } from "./chromium-driver.mjs";
import { builtBinaries, playCases } from "./suite.mjs";

if (!chromiumAvailable()) {
    console.log(`SKIPPED: no Chromium at ${CHROMIUM_BINARY} (Debian's package "chromium" provides it)`);
    process.exit(77);
}

const binaries = builtBinaries();

playCases("Chromium", async ({ root, velmora }) => {
    const profileDir = path.join(root, "chromium-profile");
    mkdirSync(profileDir);
    return startChromium({ profileDir, hostPath: binaries.host, env: velmora.env });
});
