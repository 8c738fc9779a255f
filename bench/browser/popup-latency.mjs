// How fast the browser side is, end to end, in headless Chromium or Firefox ESR with the real
// extension, host and velmora in private folders: for N popups opened one at a time from a
// click handler, the time from the page's window.open to the popup closed (the browser's
// event that the window is gone), and from the close to the report's line in Log.txt.
//
//   node bench/browser/popup-latency.mjs [COUNT] [chromium|firefox]
// The built binaries are taken from build/ or from VELMORA_BINARY, VELMORA_SETUP_BINARY and
// VELMORA_HOST_BINARY.
import { mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { HOTKEY_INDEX, allowedList } from "../../tests/browser/e2e/cases.mjs";
import { startChromium } from "../../tests/browser/e2e/chromium-driver.mjs";
import { startFirefox } from "../../tests/browser/e2e/firefox-driver.mjs";
import { sleep, until } from "../../tests/browser/e2e/runner.mjs";
import { Site } from "../../tests/browser/e2e/site.mjs";
import { builtBinaries, ensureWebSocket } from "../../tests/browser/e2e/suite.mjs";
import { Velmora } from "../../tests/browser/e2e/velmora.mjs";

const count = Number(process.argv[2] ?? 20);
const browserName = process.argv[3] ?? "chromium";
if (!["chromium", "firefox"].includes(browserName))
    throw new Error(`unknown browser ${browserName}: chromium or firefox`);
// Firefox's BiDi driver needs Node's WebSocket client.
if (browserName === "firefox")
    ensureWebSocket();
const binaries = builtBinaries({ addon: browserName === "firefox" });

function summary(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1) + 0.5))];
    return `median ${at(0.5)} ms, min ${sorted[0]} ms, p90 ${at(0.9)} ms, max ${sorted.at(-1)} ms (n=${values.length})`;
}

const root = mkdtempSync(path.join(os.tmpdir(), "velmora-popup-bench-"));
const site = new Site();
await site.start();
const velmora = new Velmora({ root, velmoraBinary: binaries.velmora, setupBinary: binaries.setup });
velmora.prepare({ hotkeyIndex: HOTKEY_INDEX, allowed: allowedList(site) });
const profileDir = path.join(root, "profile");
mkdirSync(profileDir);
const driver = browserName === "chromium"
    ? await startChromium({ profileDir, hostPath: binaries.host, env: velmora.env })
    : await startFirefox({
        addonDir: binaries.addon, root, hostPath: binaries.host, setupBinary: binaries.setup,
        env: velmora.env, probeUrl: `${site.a}/landing/probe`,
    });
const logFile = path.join(velmora.installDir, "Log.txt");
try {
    velmora.start();
    await until("blocking on in the extension", async () => {
        const s = await driver.storedSettings();
        return s && s.disabled === 0 && s.hotkeyIndex === HOTKEY_INDEX;
    });
    const page = await driver.open(`${site.a}/opener.html?case=bench`);
    // One popup first, not counted: the worker's and the host's first round.
    const toClosed = [];
    const toLogged = [];
    for (let i = 0; i <= count; i += 1) {
        const started = Date.now();
        const linesBefore = velmora.reportLines().length;
        await page.click("#popup");
        const [popup] = await until("the popup", () => {
            const seen = driver.popupsSince(started);
            return seen.length === 1 && seen[0].destroyedAt !== null && seen;
        });
        const opens = await page.evaluate("window.velmoraOpens");
        const opened = opens.at(-1);
        // Log.txt is looked at every 2 ms; its modification time says when the line came.
        await until("the Log.txt line", () => velmora.reportLines().length > linesBefore, 5000, 2);
        const logged = statSync(logFile).mtimeMs;
        if (i > 0) {
            toClosed.push(popup.destroyedAt - opened);
            toLogged.push(Math.round(logged - popup.destroyedAt));
        }
        // Velmora polls once a second and the loop waits for its line: a random pause keeps
        // the popups from falling into step with its poll.
        await sleep(50 + Math.random() * 1000);
    }
    console.log(`window.open to closed: ${summary(toClosed)}`);
    console.log(`closed to the Log.txt line: ${summary(toLogged)}`);
} finally {
    await driver.close();
    await velmora.stop().catch(() => {});
    await site.stop();
    rmSync(root, { recursive: true, force: true });
}
