// How the browser side stops popups, in headless Chromium and Firefox ESR, beside each
// browser's own popup blocker as the anchor. For each browser:
// - the browser's own blocker (no extension, the blocker on): COUNT window.open calls made
//   without a user's gesture;
// - Velmora (the real extension, host and velmora in private folders) refusing in the page:
//   COUNT window.open calls from a user's click, one at a time;
// for both, the windows made, the requests the popup's server got, what window.open
// returned and how long it took to return;
// - what still goes by the close path: COUNT frames, added to a page one at a time, that open
//   a popup while they load, before their content scripts have their settings; timed from
//   the frame's window.open to the popup closed (the browser's event that the window is
//   gone) and from there to the report's line in Log.txt; the windows made and the popup
//   requests of COUNT;
// - links that are not the user's: COUNT links swapped to another site as they are pressed,
//   each on a page of its own, clicked; the windows made and the popup requests of COUNT.
//
//   node bench/browser/popup-latency.mjs [COUNT] [chromium|firefox|both]
// The built binaries are taken from build/ or from VELMORA_BINARY, VELMORA_SETUP_BINARY,
// VELMORA_HOST_BINARY and VELMORA_FIREFOX_ADDON_DIR.
import { mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { allowedList, HOTKEY_INDEX } from "../../tests/browser/e2e/cases.mjs";
import { Chromium } from "../../tests/browser/e2e/chromium.mjs";
import { startChromium } from "../../tests/browser/e2e/chromium-driver.mjs";
import { Firefox } from "../../tests/browser/e2e/firefox.mjs";
import { startFirefox } from "../../tests/browser/e2e/firefox-driver.mjs";
import { SETTLE_MS, sleep, until, VELMORA_POLL_MS } from "../../tests/browser/e2e/runner.mjs";
import { Site } from "../../tests/browser/e2e/site.mjs";
import { builtBinaries } from "../../tests/browser/e2e/suite.mjs";
import { Velmora } from "../../tests/browser/e2e/velmora.mjs";

const count = Number(process.argv[2] ?? 20);
const which = process.argv[3] ?? "both";
const browsers = which === "both" ? ["chromium", "firefox"] : [which];
if (!browsers.every((name) => ["chromium", "firefox"].includes(name)))
    throw new Error(`unknown browser ${which}: chromium, firefox or both`);
const binaries = builtBinaries({ addon: browsers.includes("firefox") });

function summary(values, digits = 0) {
    if (values.length === 0) return "no samples";
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1) + 0.5))];
    const ms = (v) => `${v.toFixed(digits)} ms`;
    return `median ${ms(at(0.5))}, min ${ms(sorted[0])}, p90 ${ms(at(0.9))}, max ${ms(sorted.at(-1))} (n=${values.length})`;
}
const load = () =>
    os
        .loadavg()
        .map((v) => v.toFixed(1))
        .join(" ");

// The scripted opens of one page: windows made, popup addresses asked of the server, and
// window.open's answers and times, after the windows have had the time to appear.
async function scriptedOpens(label, { page, popupsSince, site, started, caseId }) {
    await sleep(SETTLE_MS);
    const windows = popupsSince(started).length;
    const requests = Array.from({ length: count }, (_, n) => `${site.a}/popup/${caseId}/${n}`).filter(
        (address) => site.requested(address),
    ).length;
    const returned = await page.evaluate("window.velmoraReturned");
    const times = await page.evaluate("window.velmoraOpenMs");
    const nulls = returned.filter((r) => r === "null").length;
    console.log(
        `  ${label}: windows made ${windows} of ${count}, popup requests ${requests} of ${count}, ` +
            `null returned ${nulls} of ${count}; window.open to its return: ${summary(times, 2)}`,
    );
}

async function browsersOwnBlocker(name, root, site) {
    const profileDir = path.join(root, `${name}-anchor`);
    mkdirSync(profileDir);
    const browser =
        name === "chromium"
            ? await Chromium.launch({ profileDir, env: process.env, popupBlocking: true })
            : await Firefox.launch({
                  profileDir,
                  env: process.env,
                  preferences: { "dom.disable_open_during_load": true },
              });
    try {
        const page = await browser.open(`${site.a}/opener.html?case=anchor-${name}`);
        const started = Date.now();
        // The protocols' evaluation carries no user's gesture.
        for (let i = 0; i < count; i += 1) {
            await page.evaluate("openPopup('popup'), true");
            await sleep(50);
        }
        await scriptedOpens("the browser's own blocker", {
            page,
            popupsSince: (t) => browser.popupsSince(t),
            site,
            started,
            caseId: `anchor-${name}`,
        });
    } finally {
        await browser.close();
    }
}

async function withVelmora(name, root, site) {
    const velmora = new Velmora({
        root: path.join(root, name),
        velmoraBinary: binaries.velmora,
        setupBinary: binaries.setup,
    });
    mkdirSync(velmora.root);
    velmora.prepare({ hotkeyIndex: HOTKEY_INDEX, allowed: allowedList(site) });
    const profileDir = path.join(velmora.root, "profile");
    mkdirSync(profileDir);
    const driver =
        name === "chromium"
            ? await startChromium({ profileDir, hostPath: binaries.host, env: velmora.env })
            : await startFirefox({
                  addonDir: binaries.addon,
                  root: velmora.root,
                  hostPath: binaries.host,
                  setupBinary: binaries.setup,
                  env: velmora.env,
              });
    const logFile = path.join(velmora.installDir, "Log.txt");
    try {
        await driver.ready();
        velmora.start();
        await until("blocking on in the extension", async () => {
            const s = await driver.storedSettings();
            return s && s.disabled === 0 && s.hotkeyIndex === HOTKEY_INDEX;
        });
        await sleep(500);

        const caseId = `velmora-${name}`;
        const page = await driver.open(`${site.a}/opener.html?case=${caseId}`);
        const started = Date.now();
        for (let i = 0; i < count; i += 1) {
            await page.click("#popup");
            await sleep(100);
        }
        await scriptedOpens("Velmora, refused in the page", {
            page,
            popupsSince: driver.popupsSince,
            site,
            started,
            caseId,
        });
        await page.close();
        // Velmora logs one report a second: the refusals' lines first.
        await until(
            "the refusals' lines",
            () => velmora.reportLines().length >= count,
            (count + 10) * VELMORA_POLL_MS,
        );

        const toClosed = [];
        const toLogged = [];
        let refusedAtLoad = 0;
        const host = await driver.open(`${site.a}/frame-at-load.html?case=${caseId}-frame`);
        // One frame first, not counted: the worker's and the host's first round.
        for (let i = 0; i <= count; i += 1) {
            const linesBefore = velmora.reportLines().length;
            const added = Date.now();
            await host.click("#add-frame");
            await until("the Log.txt line", () => velmora.reportLines().length > linesBefore, 5000, 2);
            const logged = statSync(logFile).mtimeMs;
            const made = driver.popupsSince(added).length > 0;
            if (made)
                await until("the popup closed", () => driver.popupsSince(added)[0].destroyedAt !== null);
            if (i === 0) continue;
            if (!made) {
                refusedAtLoad += 1;
                continue;
            }
            const [opened] = await host.evaluate(
                `document.querySelectorAll("iframe")[${i}].contentWindow.velmoraOpens`,
            );
            const closed = driver.popupsSince(added)[0].destroyedAt;
            toClosed.push(closed - opened);
            toLogged.push(Math.round(logged - closed));
            // Velmora polls once a second: a random pause keeps the popups from falling into
            // step with its poll.
            await sleep(50 + Math.random() * 1000);
        }
        await host.close();
        const atLoadRequests = Array.from(
            { length: count },
            (_, n) => `${site.a}/popup/${caseId}-frame-${n + 1}/0`,
        ).filter((address) => site.requested(address)).length;
        console.log(
            `  the close path (a frame's popup opened while it loads): windows made ${toClosed.length} of ${count}, ` +
                `popup requests ${atLoadRequests} of ${count}; refused in the page instead: ${refusedAtLoad} of ${count}`,
        );
        console.log(`    window.open to closed: ${summary(toClosed)}`);
        console.log(`    closed to the Log.txt line: ${summary(toLogged)}`);

        const swapStarted = Date.now();
        for (let i = 0; i < count; i += 1) {
            const swapPage = await driver.open(`${site.a}/links.html?trick=swap&case=${caseId}-swap-${i}`);
            await swapPage.click("#swap-pointer");
            await sleep(SETTLE_MS);
            await swapPage.close();
        }
        const swapWindows = driver.popupsSince(swapStarted).length;
        const swapRequests = Array.from(
            { length: count },
            (_, n) => `${site.b}/popup/${caseId}-swap-${n}/0`,
        ).filter((address) => site.requested(address)).length;
        console.log(
            `  links swapped to another site as they are pressed: windows made ${swapWindows} of ${count}, ` +
                `popup requests ${swapRequests} of ${count}`,
        );
    } finally {
        await driver.close();
        await velmora.stop().catch(() => {});
    }
}

const root = mkdtempSync(path.join(os.tmpdir(), "velmora-popup-bench-"));
const site = new Site();
await site.start();
try {
    for (const name of browsers) {
        console.log(`${name} (load average at the start: ${load()})`);
        await browsersOwnBlocker(name, root, site);
        await withVelmora(name, root, site);
    }
    console.log(`load average at the end: ${load()}`);
} finally {
    await site.stop();
    rmSync(root, { recursive: true, force: true });
}
