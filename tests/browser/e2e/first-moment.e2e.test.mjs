// A browser's first moments: started fresh with a popup page as its first tab, so that the
// page loads before the extension (Chromium), or before the add-on is installed (Firefox);
// the page's popup is clicked as soon as the page can be clicked. Each try is a browser of
// its own: every popup must be stopped (refused or closed) and reported once, none kept. In
// Chromium also a restored session: the page left open at the browser's end comes back as
// the first tab of its next start.
//   node first-moment.e2e.test.mjs chromium|firefox     (exits 77 when it is not installed)
// VELMORA_FIRST_MOMENT_TRIES sets the number of tries (10); VELMORA_FIRST_MOMENT_RESTORED=1
// plays the restored sessions too.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { allowedList, HOTKEY_INDEX } from "./cases.mjs";
import { chromiumAvailable } from "./chromium.mjs";
import { startChromium } from "./chromium-driver.mjs";
import { firefoxAvailable } from "./firefox.mjs";
import { startFirefox } from "./firefox-driver.mjs";
import { BOUND_MS, SETTLE_MS, sleep, until, VELMORA_POLL_MS } from "./runner.mjs";
import { Site } from "./site.mjs";
import { builtBinaries } from "./suite.mjs";
import { Velmora } from "./velmora.mjs";

const which = process.argv[2];
if (!["chromium", "firefox"].includes(which))
    throw new Error(`unknown browser ${which}: chromium or firefox`);
if (!(which === "chromium" ? chromiumAvailable() : firefoxAvailable())) {
    console.log(`SKIPPED: no ${which} installed`);
    process.exit(77);
}
const TRIES = Number(process.env.VELMORA_FIRST_MOMENT_TRIES ?? 10);
const binaries = builtBinaries({ addon: which === "firefox" });

// Starts the browser with `firstPage` as its first tab and returns that tab's page; each
// driver started goes into `drivers` at once, for the caller to close whatever happens.
// `restored`: Chromium is started once with the page and ended, then again restoring it.
async function startWith(root, velmora, firstPage, { restored = false, drivers }) {
    if (which === "chromium") {
        const profileDir = path.join(root, "chromium-profile");
        mkdirSync(profileDir);
        const options = { profileDir, hostPath: binaries.host, env: velmora.env };
        if (restored) {
            const before = await startChromium({ ...options, firstPage });
            drivers.push(before);
            await until("the page to be there", () =>
                [...before.browser.targets.values()].some((t) => t.type === "page" && t.url === firstPage),
            );
            await sleep(1000);
            await before.close();
        }
        const driver = await startChromium(
            restored ? { ...options, extraArgs: ["--restore-last-session"] } : { ...options, firstPage },
        );
        drivers.push(driver);
        const [targetId] = await until("the first tab", () => {
            const found = [...driver.browser.targets.entries()].filter(
                ([, t]) => t.type === "page" && t.url === firstPage,
            );
            return found.length > 0 && found[0];
        });
        const page = await driver.browser.attach(targetId);
        // Seen on a busy machine right after another browser's run: the browser never loads
        // its start page. The test then loads it itself, still in the browser's first moments,
        // and says so.
        const loaded = await until(
            "the start page to load",
            () => page.evaluate("location.href !== 'about:blank'").catch(() => false),
            3000,
        ).catch(() => false);
        if (!loaded) {
            console.log(`the browser did not load its start page ${firstPage}: the test loads it`);
            await page.navigate(firstPage);
        }
        return page;
    }
    const driver = await startFirefox({
        addonDir: binaries.addon,
        root,
        hostPath: binaries.host,
        setupBinary: binaries.setup,
        env: velmora.env,
        firstPage,
    });
    drivers.push(driver);
    const context = await until("the first tab", async () => {
        const { contexts } = await driver.browser.bidi.send("browsingContext.getTree", { maxDepth: 0 });
        return contexts.find((c) => c.url === firstPage)?.context;
    });
    return driver.browser.attach(context);
}

describe(`${which}: a popup in the browser's first moments`, () => {
    const root = mkdtempSync(path.join(os.tmpdir(), "velmora-first-"));
    const site = new Site();
    const velmora = new Velmora({
        root,
        velmoraBinary: binaries.velmora,
        setupBinary: binaries.setup,
        scriptedBinary: binaries.scripted,
    });

    before(async () => {
        await site.start();
        velmora.prepare({ hotkeyIndex: HOTKEY_INDEX, allowed: allowedList(site) });
        velmora.start();
    });

    after(async () => {
        await velmora.stop().catch(() => {});
        await site.stop();
        if (!process.env.VELMORA_E2E_KEEP) rmSync(root, { recursive: true, force: true });
    });

    // Each try a browser of its own, its page clicked as soon as it can be.
    async function tries(kind, count, options) {
        const fates = [];
        for (let n = 0; n < count; n += 1) {
            const id = `${kind}-${n}`;
            const tryRoot = path.join(root, id);
            mkdirSync(tryRoot);
            const firstPage = `${site.a}/opener.html?case=${id}`;
            const linesBefore = velmora.reportLines().length;
            const drivers = [];
            try {
                const page = await startWith(tryRoot, velmora, firstPage, { ...options, drivers });
                const driver = drivers.at(-1);
                let last = null;
                const age = await until(
                    "the page's button",
                    () =>
                        page
                            .evaluate("document.getElementById('popup') ? performance.now() : 0")
                            .catch((error) => {
                                last = error.message;
                                return 0;
                            }),
                    2 * BOUND_MS,
                ).catch(async (error) => {
                    const shown = await page
                        .evaluate("location.href + ' ' + document.readyState")
                        .catch((e) => e.message);
                    throw new Error(`${error.message}; the page: ${shown}; its last error: ${last}`);
                });
                const started = Date.now();
                await page.click("#popup");
                const popup = `${site.a}/popup/${id}/0`;
                await sleep(SETTLE_MS);
                await until(
                    "the popup to be closed",
                    () => driver.popupsSince(started).every((w) => w.destroyedAt !== null),
                    BOUND_MS,
                ).catch(() => {});
                const windows = driver.popupsSince(started);
                await until(
                    "its report line",
                    () => velmora.reportLines().length > linesBefore,
                    BOUND_MS + VELMORA_POLL_MS,
                ).catch(() => {});
                // A second line would come within a poll or two.
                await sleep(2 * VELMORA_POLL_MS);
                const fate = {
                    try: n,
                    pageAgeMs: Math.round(age),
                    windows: windows.length,
                    kept: windows.filter((w) => w.destroyedAt === null).length,
                    requested: site.requested(popup),
                    lines: velmora.reportLines().slice(linesBefore),
                };
                fates.push(fate);
                assert.equal(fate.kept, 0, `a window kept: ${JSON.stringify(fate)}`);
                assert.deepEqual(fate.lines, [popup], `the lines Log.txt gained: ${JSON.stringify(fate)}`);
            } finally {
                for (const driver of drivers) await driver.close();
            }
        }
        console.log(`${kind}: ${JSON.stringify(fates)}`);
    }

    test(`${TRIES} fresh starts, each clicked at once: stopped, reported once, none kept`, () =>
        tries("first", TRIES));

    // Asked for only (VELMORA_FIRST_MOMENT_RESTORED=1): on a busy machine the browser at times
    // restores nothing.
    test(
        "3 restored sessions, each clicked at once: stopped, reported once, none kept",
        {
            skip:
                (which !== "chromium" && "a temporary add-on does not outlive its browser") ||
                (!process.env.VELMORA_FIRST_MOMENT_RESTORED && "VELMORA_FIRST_MOMENT_RESTORED is not set"),
        },
        () => tries("restored", 3, { restored: true }),
    );
});
