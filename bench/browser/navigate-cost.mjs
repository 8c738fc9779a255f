// What the tab-under guard's `navigate` listener costs a navigation that opened no window, in
// headless Chromium and Firefox ESR: the same extension with the listener ("with"), without it
// ("without": a copy whose guard never finds the Navigation API) and with an empty listener in
// its place ("empty": what any listener costs), one browser of each, measured in turns so
// that the machine's load falls on all alike. No host and no velmora: the listener decides a
// navigation without a window before it needs any setting.
// For each round and each browser:
// - HASHES same-document navigations (`location.hash = …`) in one loop, timed in the page:
//   the time per navigation, which is mostly the `navigate` event and its listener;
// - HOPS cross-document navigations (`location.href = …` to the next page of the site): the
//   setter's own time (the listener runs inside it; its mean) and the time from the setter to
//   the next page's first script.
//
//   node bench/browser/navigate-cost.mjs [ROUNDS] [chromium|firefox|both]
// The Firefox add-on is taken from build/ or VELMORA_FIREFOX_ADDON_DIR.
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

import { Chromium } from "../../tests/browser/e2e/chromium.mjs";
import { EXTENSION_DIR, EXTENSION_ID } from "../../tests/browser/e2e/chromium-driver.mjs";
import { Firefox } from "../../tests/browser/e2e/firefox.mjs";
import { until } from "../../tests/browser/e2e/runner.mjs";
import { builtBinaries } from "../../tests/browser/e2e/suite.mjs";

const rounds = Number(process.argv[2] ?? 5);
const which = process.argv[3] ?? "both";
const browsers = which === "both" ? ["chromium", "firefox"] : [which];
if (!browsers.every((name) => ["chromium", "firefox"].includes(name)))
    throw new Error(`unknown browser ${which}: chromium, firefox or both`);
const HASHES = 2000;
const HOPS = 15;
// Both browsers ignore a document's navigations past 200 in 10 s; the bench makes more.
const NO_RATE_LIMIT = {
    chromium: "--disable-ipc-flooding-protection",
    firefox: { "dom.navigation.locationChangeRateLimit.count": 0 },
};

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor((sorted.length - 1) / 2)];
};
const mean = (values) => values.reduce((sum, v) => sum + v, 0) / values.length;
const load = () =>
    os
        .loadavg()
        .map((v) => v.toFixed(1))
        .join(" ");

// The extension in `dir` copied to `copy` with the guard's listener left out.
function withoutListener(dir, copy) {
    cpSync(dir, copy, { recursive: true });
    const file = path.join(copy, "tab-under-guard.js");
    const source = readFileSync(file, "utf8");
    const cut = source.replace("top ? globalThis.navigation : undefined", "undefined");
    if (cut === source)
        throw new Error("the guard no longer reads the Navigation API where this bench expects");
    writeFileSync(file, cut);
    return copy;
}

// The same with an empty navigate listener in its place: what any listener costs, whatever it
// does.
function withEmptyListener(dir, copy) {
    withoutListener(dir, copy);
    const script = "empty-navigate-listener.js";
    writeFileSync(
        path.join(copy, script),
        'globalThis.navigation?.addEventListener("navigate", () => {});\n',
    );
    const file = path.join(copy, "manifest.json");
    const manifest = JSON.parse(readFileSync(file, "utf8"));
    manifest.content_scripts.find((entry) => entry.js.includes("page-evidence.js")).js.push(script);
    writeFileSync(file, JSON.stringify(manifest, null, 2));
    return copy;
}

function serve() {
    const server = http.createServer((request, response) => {
        response.writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" });
        response.end(
            `<!doctype html><meta charset=utf-8><script>window.arrived = Date.now();</script><p>${request.url.replace(/[<>&]/g, "")}</p>`,
        );
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function launch(name, variant, extensionDir, root) {
    const profileDir = path.join(root, `${name}-${variant}`);
    mkdirSync(profileDir);
    if (name === "chromium") {
        const browser = await Chromium.launch({
            extensionDir,
            profileDir,
            extensionId: EXTENSION_ID,
            env: process.env,
            extraArgs: [NO_RATE_LIMIT.chromium],
        });
        await browser.workerSession(EXTENSION_ID);
        return browser;
    }
    const browser = await Firefox.launch({
        profileDir,
        env: process.env,
        preferences: NO_RATE_LIMIT.firefox,
    });
    await browser.installAddon(extensionDir);
    return browser;
}

async function measure(page, base, tag) {
    const perHash = await page.evaluate(`(() => {
        const started = performance.now();
        for (let i = 0; i < ${HASHES}; i += 1) location.hash = "n" + i;
        return (performance.now() - started) / ${HASHES};
    })()`);
    const setter = [];
    const arrival = [];
    for (let hop = 0; hop < HOPS; hop += 1) {
        const next = `${base}/${tag}/${hop}`;
        const [spent, left] = await page.evaluate(`(() => {
            const left = Date.now();
            const started = performance.now();
            location.href = ${JSON.stringify(next)};
            return [performance.now() - started, left];
        })()`);
        const arrived = await until(`the page at ${next}`, () =>
            page.evaluate(`location.href === ${JSON.stringify(next)} && window.arrived`).catch(() => false),
        );
        setter.push(spent);
        arrival.push(arrived - left);
    }
    // The setter's time is near the clocks' resolution (Chromium 0.1 ms, Firefox 1 ms): its mean
    // over the hops says more than one reading.
    return { perHash, setter: mean(setter), arrival: median(arrival) };
}

const root = mkdtempSync(path.join(os.tmpdir(), "velmora-navigate-bench-"));
const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
try {
    for (const name of browsers) {
        const dir = name === "chromium" ? EXTENSION_DIR : builtBinaries({ addon: true }).addon;
        const variants = {
            with: dir,
            without: withoutListener(dir, path.join(root, `${name}-extension-without`)),
            empty: withEmptyListener(dir, path.join(root, `${name}-extension-empty`)),
        };
        const opened = {};
        for (const [variant, extensionDir] of Object.entries(variants)) {
            const browser = await launch(name, variant, extensionDir, root);
            opened[variant] = { browser, page: await browser.open(`${base}/start`) };
        }
        const names = Object.keys(variants);
        const figures = Object.fromEntries(names.map((variant) => [variant, []]));
        console.log(`${name}: ${rounds} rounds, load average ${load()}`);
        for (let round = 0; round < rounds; round += 1) {
            const order = [...names.slice(round % names.length), ...names.slice(0, round % names.length)];
            for (const variant of order)
                figures[variant].push(await measure(opened[variant].page, base, `${variant}-${round}`));
        }
        for (const variant of names) {
            const runs = figures[variant];
            const us = (ms) => `${(ms * 1000).toFixed(1)} µs`;
            console.log(
                `  ${variant.padEnd(7)}: same-document navigation ${us(median(runs.map((r) => r.perHash)))} ` +
                    `(rounds ${runs.map((r) => us(r.perHash)).join(", ")}); location.href setter (mean) ` +
                    `${us(mean(runs.map((r) => r.setter)))}; setter to the next page's first script ` +
                    `${median(runs.map((r) => r.arrival)).toFixed(1)} ms`,
            );
        }
        console.log(`  load average after: ${load()}`);
        for (const { browser } of Object.values(opened)) await browser.close();
    }
} finally {
    server.close();
    rmSync(root, { recursive: true, force: true });
}
