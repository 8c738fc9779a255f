// What every browser's end-to-end run and the popup benchmark share: the built programs they
// start and the run of the shared table of cases against a browser, a private velmora and the
// test site.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { allowedList, CASES, HOTKEY_INDEX } from "./cases.mjs";
import { REPO } from "./chromium-driver.mjs";
import { runCase } from "./runner.mjs";
import { Site } from "./site.mjs";
import { Velmora } from "./velmora.mjs";

// The built programs, from build/ or the variables CTest sets; the Firefox add-on folder too
// when `addon` is asked for. Throws, naming the first one missing.
export function builtBinaries({ addon = false } = {}) {
    const build = process.env.VELMORA_BUILD_DIR ?? path.join(REPO, "build");
    const binaries = {
        velmora: process.env.VELMORA_BINARY ?? path.join(build, "velmora"),
        setup: process.env.VELMORA_SETUP_BINARY ?? path.join(build, "tools", "velmora-setup"),
        host: process.env.VELMORA_HOST_BINARY ?? path.join(build, "browser", "host", "velmora-host"),
        scripted: process.env.VELMORA_SCRIPTED_BINARY ?? path.join(build, "tests", "velmora-scripted"),
    };
    if (addon)
        binaries.addon =
            process.env.VELMORA_FIREFOX_ADDON_DIR ?? path.join(build, "browser", "extension", "firefox");
    for (const [name, file] of Object.entries(binaries)) {
        if (!existsSync(file)) throw new Error(`the built ${name} is missing: ${file}`);
    }
    return binaries;
}

// The shared table as one test suite. `startBrowser({ root, site, velmora })` starts the
// browser with the extension and returns its driver; VELMORA_E2E_CASES=id,id runs some cases
// only, VELMORA_E2E_KEEP keeps the temporary root.
export function playCases(title, startBrowser) {
    const only = process.env.VELMORA_E2E_CASES?.split(",");
    const binaries = builtBinaries();
    describe(title, () => {
        const root = mkdtempSync(path.join(os.tmpdir(), "velmora-e2e-"));
        const site = new Site();
        const velmora = new Velmora({
            root,
            velmoraBinary: binaries.velmora,
            setupBinary: binaries.setup,
            scriptedBinary: binaries.scripted,
        });
        let driver;

        before(async () => {
            await site.start();
            velmora.prepare({ hotkeyIndex: HOTKEY_INDEX, allowed: allowedList(site) });
            driver = await startBrowser({ root, site, velmora });
            await driver.ready();
        });

        after(async () => {
            await driver?.close();
            await velmora.stop().catch(() => {});
            await site.stop();
            if (!process.env.VELMORA_E2E_KEEP) rmSync(root, { recursive: true, force: true });
            else console.log(`kept: ${root}`);
        });

        for (const testCase of CASES) {
            test(testCase.name, { skip: only && !only.includes(testCase.id) }, async () => {
                await runCase(testCase, { driver, velmora, site });
            });
        }
    });
}
