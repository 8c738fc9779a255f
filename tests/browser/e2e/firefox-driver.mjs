// The runner's driver for Firefox ESR: a fresh profile with the add-on installed as a
// temporary add-on over BiDi, and the host's manifest written by velmora-setup into the
// browser's private HOME, where Firefox looks for it.
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

import { Firefox } from "./firefox.mjs";
import { until } from "./runner.mjs";

export const ADDON_ID = "velmora@velmora.invalid";

// BiDi may not open the add-on's own pages, and its background is out of reach; the test's
// copy of the add-on gets one more content script, which reads the add-on's storage when the
// page asks and answers on the page's root element.
const PROBE = "velmora-test-probe.js";
const PROBE_SCRIPT = `
window.addEventListener("velmora-test-probe", () => {
    browser.storage.local.get("settings").then((r) => {
        document.documentElement.dataset.velmoraSettings = JSON.stringify(r.settings ?? null);
        window.dispatchEvent(new CustomEvent("velmora-test-probe-answer"));
    });
});
`;
const ASK = `new Promise((resolve, reject) => {
    window.addEventListener("velmora-test-probe-answer",
        () => resolve(document.documentElement.dataset.velmoraSettings), { once: true });
    window.dispatchEvent(new CustomEvent("velmora-test-probe"));
    setTimeout(() => reject(new Error("no answer from the add-on")), 2000);
})`;

// addonDir: the built unpacked Firefox add-on; root: a private folder for the profile and the
// add-on's copy; env: velmora's private environment, whose HOME the browser gets; probeUrl: a
// page of the test site where the probe asks.
export async function startFirefox({ addonDir, root, hostPath, setupBinary, env, probeUrl }) {
    execFileSync(setupBinary, ["browser-hosts", hostPath], { env, stdio: "pipe" });
    const copy = path.join(root, "firefox-addon");
    cpSync(addonDir, copy, { recursive: true });
    writeFileSync(path.join(copy, PROBE), PROBE_SCRIPT);
    const manifest = JSON.parse(readFileSync(path.join(copy, "manifest.json"), "utf8"));
    // A match pattern names no port.
    const { protocol, hostname, pathname } = new URL(probeUrl);
    manifest.content_scripts.push({ matches: [`${protocol}//${hostname}${pathname}`], js: [PROBE], run_at: "document_start" });
    writeFileSync(path.join(copy, "manifest.json"), JSON.stringify(manifest, null, 2));
    const profileDir = path.join(root, "firefox-profile");
    mkdirSync(profileDir, { recursive: true });
    const browser = await Firefox.launch({ profileDir, env });
    let probe = null;
    const storedSettings = async () => {
        probe ??= await browser.open(probeUrl);
        const text = await probe.evaluate(ASK);
        return JSON.parse(text) ?? undefined;
    };
    try {
        const id = await browser.installAddon(copy);
        if (id !== ADDON_ID)
            throw new Error(`the add-on was installed as ${id}, not ${ADDON_ID}`);
    } catch (error) {
        await browser.close();
        throw error;
    }
    return {
        browser,
        // The add-on answers in its own page: its background has run and pages opened from
        // now on get its content scripts.
        async ready() {
            await until("the add-on's storage", async () => {
                try {
                    await storedSettings();
                    return true;
                } catch {
                    probe = null;
                    return false;
                }
            });
        },
        open: (url) => browser.open(url),
        popupsSince: (time) => browser.popupsSince(time),
        closeWindow: (context) => browser.closeContext(context),
        async storedSettings() {
            try {
                return await storedSettings();
            } catch {
                probe = null;
                return undefined;
            }
        },
        close: () => browser.close(),
    };
}
