// Plays the shared table of cases in one browser, through a driver that opens pages, lists
// the windows pages opened and reads what the extension stored.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { isDeepStrictEqual } from "node:util";

import { CASES } from "./cases.mjs";

export const BOUND_MS = 10000;
// How long a window must survive to count as left open, and how long after the case's
// actions a window may still appear: well past the extension's wait for a late click
// message (100 ms) and its checks.
export const SETTLE_MS = 800;
export const VELMORA_POLL_MS = 1000;
const PAGES_HEAR_MS = 300;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function until(what, probe, timeoutMs = BOUND_MS, everyMs = 25) {
    const deadline = Date.now() + timeoutMs;
    const late = () => new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    for (;;) {
        // A probe whose answer never comes (a page closed under it) counts as late too.
        let timer;
        const expired = new Promise((_, reject) => {
            timer = setTimeout(() => reject(late()), Math.max(0, deadline - Date.now()) + everyMs);
        });
        const value = await Promise.race([probe(), expired]).finally(() => clearTimeout(timer));
        if (value) return value;
        if (Date.now() > deadline) throw late();
        await sleep(everyMs);
    }
}

// driver: { name, open(url) -> page, popupsSince(time) -> [{ targetId, url, createdAt, destroyedAt }],
//           closeWindow(targetId), storedSettings() -> settings | undefined,
//           tabOf(page) -> tab id | null, badge(tabId) -> text, openPanel(page, tabId) -> page,
//           adoptTab(url) -> page }
// page: { url, click, keyDown, keyUp, evaluate, navigate(url), activate(), picture(), close() }
export async function runCase(testCase, { driver, velmora, site }) {
    const id = testCase.id;
    // The case's program: none, the one shipped, or the same with its Allowed page watched.
    const watched = testCase.velmora === "watched";
    if (testCase.velmora === "absent") {
        if (velmora.running) await velmora.kill();
    } else if (velmora.running && velmora.watched !== watched) {
        await velmora.stop();
        // The host sees it gone before the new start, as a user's restart would be seen.
        await until(
            "the extension to hear that Velmora stopped",
            async () => (await driver.storedSettings())?.disabled !== 0,
        );
        velmora.start({ watched });
    } else if (!velmora.running) {
        velmora.start({ watched });
    }
    const ctx = {
        id,
        site,
        velmora,
        driver,
        // With VELMORA_E2E_PICTURES=DIR, a picture of the page as DIR/<name>-<browser>.png.
        async keepPicture(page, name) {
            const dir = process.env.VELMORA_E2E_PICTURES;
            if (!dir) return;
            mkdirSync(dir, { recursive: true });
            writeFileSync(path.join(dir, `${name}-${driver.name}.png`), await page.picture());
        },
        async waitForSettings(predicate) {
            let last;
            await until("the extension's stored settings", async () => {
                last = await driver.storedSettings();
                return last && predicate(last);
            }).catch((error) => {
                throw new Error(`${error.message}; last stored: ${JSON.stringify(last)}`);
            });
            // The pages' content scripts hear of a change from the storage's change event, a
            // moment after it is stored.
            await sleep(PAGES_HEAR_MS);
        },
        // Velmora takes one report per poll, once a second.
        waitForReports: (count) =>
            until(
                `${count} report lines`,
                () => velmora.reportLines().length >= linesBefore + count,
                BOUND_MS + count * VELMORA_POLL_MS,
            ),
    };
    if (testCase.velmora !== "absent") await ctx.waitForSettings((s) => s.disabled === 0);

    const linesBefore = velmora.reportLines().length;
    const started = Date.now();
    const page = await driver.open(testCase.page(site, id));
    ctx.page = page;
    try {
        await testCase.act(ctx);
        const acted = Date.now();
        // A fate: "open", "closed" (a window, closed), "refused" (no window at all) or
        // "blocked" (refused or closed: which one depends on whether the page had its
        // settings yet).
        const fates = testCase.popups.map((p) => (typeof p === "string" ? { fate: p } : p));
        const count = (...kinds) => fates.filter((f) => kinds.includes(f.fate)).length;
        const least = count("open", "closed");
        const most = least + count("blocked");
        const kept = fates.filter((f) => f.fate === "open");
        // The windows in the order the pages opened them, as the browser last told of them.
        const windows = () => driver.popupsSince(started);
        await until(`${least} new windows`, () => windows().length >= least);
        const latest = Math.max(acted, ...windows().map((w) => w.createdAt));
        await sleep(Math.max(0, latest + SETTLE_MS - Date.now()));
        await until(
            "the popups to be closed",
            () => windows().filter((w) => w.destroyedAt === null).length <= kept.length,
        );
        const made = windows().length;
        assert.ok(
            made >= least && made <= most,
            `number of new windows: ${made}, expected ${least === most ? least : `${least} to ${most}`}`,
        );
        const alive = windows().filter((w) => w.destroyedAt === null);
        assert.equal(alive.length, kept.length, "windows left open");
        // A window starts with no address; the browser tells it once it has committed.
        await until("the open windows' addresses", () =>
            alive.every((w) => !["", "about:blank"].includes(w.url)),
        ).catch(() => {});
        assert.deepEqual(
            alive.map((w) => w.url).sort(),
            kept.map((f) => f.url(site, id)).sort(),
            "the open windows' addresses",
        );
        for (const w of alive) await driver.closeWindow(w.targetId);
        // A refused popup's address never reached its server.
        for (const f of fates.filter((f) => f.fate === "refused" && f.url)) {
            const address = f.url(site, id);
            assert.ok(!site.requested(address), `the server was asked for the refused popup ${address}`);
        }
        // The close path's windows went before their first request.
        for (const address of testCase.unrequested?.(site, id) ?? [])
            assert.ok(!site.requested(address), `the server was asked for the closed popup ${address}`);
        if (testCase.returned) {
            assert.deepEqual(
                await page.evaluate("window.velmoraReturned ?? []"),
                testCase.returned,
                "what window.open returned",
            );
        }

        if (testCase.velmora === "absent") {
            // With StartWithIE=0 nothing may start velmora meanwhile, so nothing is logged.
            await sleep(1000);
            assert.deepEqual(
                velmora.reportLines().slice(linesBefore),
                [],
                "lines logged with no velmora running",
            );
            velmora.start();
        }
        const expected = testCase.reports(site, id);
        if (expected.length > 0) await ctx.waitForReports(expected.length).catch(() => {});
        else await sleep(1500);
        assert.deepEqual(velmora.reportLines().slice(linesBefore), expected, "the lines Log.txt gained");
        return {
            windows: windows(),
            opens: await page.evaluate("window.velmoraOpens ?? []").catch(() => []),
        };
    } finally {
        await page.close();
    }
}

export { CASES, isDeepStrictEqual };
