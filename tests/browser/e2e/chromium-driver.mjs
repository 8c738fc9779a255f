// The runner's driver for Chromium: a browser with the unpacked extension and the test
// profile's host manifest, started in the environment of the private velmora.
import { readFileSync } from "node:fs";
import path from "node:path";

import { Chromium } from "./chromium.mjs";
import { until } from "./runner.mjs";

export const REPO = path.resolve(new URL("../../..", import.meta.url).pathname);
export const EXTENSION_DIR = path.join(REPO, "browser", "extension");
export const EXTENSION_ID = readFileSync(path.join(EXTENSION_DIR, "EXTENSION_ID"), "utf8").trim();

export async function startChromium({ profileDir, hostPath, env }) {
    const browser = await Chromium.launch({
        extensionDir: EXTENSION_DIR, profileDir, hostPath, extensionId: EXTENSION_ID, env,
    });
    let worker = null;
    return {
        browser,
        // The extension is loaded and its worker runs: pages opened from now on get its
        // content scripts.
        async ready() {
            worker ??= await browser.workerSession(EXTENSION_ID);
            await until("the extension's worker", () =>
                worker.evaluate("typeof chrome.storage === 'object'").catch(() => false));
        },
        open: (url) => browser.open(url),
        popupsSince: (time) => browser.popupsSince(time),
        closeWindow: (targetId) => browser.closeTarget(targetId),
        // What the extension kept in its storage; undefined while nothing is stored (or the
        // worker is between lives: the caller asks again).
        async storedSettings() {
            try {
                worker ??= await browser.workerSession(EXTENSION_ID);
                return await worker.evaluate(
                    "chrome.storage.local.get('settings').then((r) => r.settings)");
            } catch {
                worker = null;
                return undefined;
            }
        },
        close: () => browser.close(),
    };
}
