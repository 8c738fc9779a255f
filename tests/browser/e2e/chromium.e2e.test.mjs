// The shared cases in headless Chromium with the real extension, the real native host
// (started by the browser through the test profile's manifest) and a running velmora, all in
// a private temporary root. Run directly with node; exits 77 (skipped) when no Chromium is
// installed.
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { CASES, HOTKEY_INDEX, allowedList } from "./cases.mjs";
import { CHROMIUM_BINARY, chromiumAvailable } from "./chromium.mjs";
import { REPO, startChromium } from "./chromium-driver.mjs";
import { runCase } from "./runner.mjs";
import { Site } from "./site.mjs";
import { Velmora } from "./velmora.mjs";

if (!chromiumAvailable()) {
    console.log(`SKIPPED: no Chromium at ${CHROMIUM_BINARY} (Debian's package "chromium" provides it)`);
    process.exit(77);
}

const build = process.env.VELMORA_BUILD_DIR ?? path.join(REPO, "build");
const binaries = {
    velmora: process.env.VELMORA_BINARY ?? path.join(build, "velmora"),
    setup: process.env.VELMORA_SETUP_BINARY ?? path.join(build, "tools", "velmora-setup"),
    host: process.env.VELMORA_HOST_BINARY ?? path.join(build, "browser", "host", "velmora-host"),
};
for (const [name, file] of Object.entries(binaries)) {
    if (!existsSync(file))
        throw new Error(`the built ${name} is missing: ${file}`);
}

const only = process.env.VELMORA_E2E_CASES?.split(",");

describe("Chromium", () => {
    const root = mkdtempSync(path.join(os.tmpdir(), "velmora-chromium-e2e-"));
    const site = new Site();
    const velmora = new Velmora({ root, velmoraBinary: binaries.velmora, setupBinary: binaries.setup });
    let driver;

    before(async () => {
        await site.start();
        velmora.prepare({ hotkeyIndex: HOTKEY_INDEX, allowed: allowedList(site) });
        const profileDir = path.join(root, "chromium-profile");
        mkdirSync(profileDir);
        driver = await startChromium({ profileDir, hostPath: binaries.host, env: velmora.env });
        await driver.ready();
    });

    after(async () => {
        await driver?.close();
        await velmora.stop().catch(() => {});
        await site.stop();
        if (!process.env.VELMORA_E2E_KEEP)
            rmSync(root, { recursive: true, force: true });
        else
            console.log(`kept: ${root}`);
    });

    for (const testCase of CASES) {
        test(testCase.name, { skip: only && !only.includes(testCase.id) }, async () => {
            await runCase(testCase, { driver, velmora, site });
        });
    }
});
