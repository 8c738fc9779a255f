// The shared cases in headless Firefox ESR with the real add-on, the real native host
// (started by the browser through the manifest in its private HOME) and a running velmora,
// all in a private temporary root. Run directly with node; exits 77 (skipped) when no Firefox
// ESR is installed.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { CASES, HOTKEY_INDEX, allowedList } from "./cases.mjs";
import { REPO } from "./chromium-driver.mjs";
import { startFirefox } from "./firefox-driver.mjs";
import { FIREFOX_BINARY, firefoxAvailable } from "./firefox.mjs";
import { runCase } from "./runner.mjs";
import { Site } from "./site.mjs";
import { Velmora } from "./velmora.mjs";

if (!firefoxAvailable()) {
    console.log(`SKIPPED: no Firefox ESR at ${FIREFOX_BINARY} (Debian's package "firefox-esr" provides it)`);
    process.exit(77);
}
// Node 20 has its WebSocket client behind a flag.
if (typeof WebSocket === "undefined") {
    const run = spawnSync(process.execPath, ["--experimental-websocket", ...process.argv.slice(1)],
        { stdio: "inherit" });
    process.exit(run.status ?? 1);
}

const build = process.env.VELMORA_BUILD_DIR ?? path.join(REPO, "build");
const binaries = {
    velmora: process.env.VELMORA_BINARY ?? path.join(build, "velmora"),
    setup: process.env.VELMORA_SETUP_BINARY ?? path.join(build, "tools", "velmora-setup"),
    host: process.env.VELMORA_HOST_BINARY ?? path.join(build, "browser", "host", "velmora-host"),
    addon: process.env.VELMORA_FIREFOX_ADDON_DIR ?? path.join(build, "browser", "extension", "firefox"),
};
for (const [name, file] of Object.entries(binaries)) {
    if (!existsSync(file))
        throw new Error(`the built ${name} is missing: ${file}`);
}

const only = process.env.VELMORA_E2E_CASES?.split(",");

describe("Firefox ESR", () => {
    const root = mkdtempSync(path.join(os.tmpdir(), "velmora-firefox-e2e-"));
    const site = new Site();
    const velmora = new Velmora({ root, velmoraBinary: binaries.velmora, setupBinary: binaries.setup });
    let driver;

    before(async () => {
        await site.start();
        velmora.prepare({ hotkeyIndex: HOTKEY_INDEX, allowed: allowedList(site) });
        driver = await startFirefox({
            addonDir: binaries.addon, root, hostPath: binaries.host, setupBinary: binaries.setup, env: velmora.env,
            probeUrl: `${site.a}/landing/probe`,
        });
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
