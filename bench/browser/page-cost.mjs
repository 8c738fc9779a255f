// What the extension costs the pages it guards, in headless Chromium and Firefox ESR, each
// with the extension and without it, side by side:
// - page load (the top page's load event, which waits for its frames): a plain page, a page
//   of 30 iframes and a heavy page without frames; the two profiles load in turn, ROUNDS
//   times each;
// - the wrapped calls' cost per call, in a page: a.click() on a _blank link whose click the
//   page cancels (refused by the extension's defaults; in Chromium also allowed by the
//   allowed list), div.click() and div.dispatchEvent(click);
// - memory after REFUSALS popups a page opens without a user's gesture, refused in the page:
//   the browser's processes' resident memory (Firefox: its parent process, which runs the
//   add-on; Chromium: all its processes), beside the profile without the extension after
//   the same page, and again after a new page.
//
//   node bench/browser/page-cost.mjs [ROUNDS] [chromium|firefox|both] [REFUSALS]
// (REFUSALS 0: no memory figure.)
// No Velmora runs: the extension works on its stored defaults, which refuse an open without a
// user's click. The Firefox add-on is taken from build/ or VELMORA_FIREFOX_ADDON_DIR, the
// Chromium extension from the tree or VELMORA_EXTENSION_DIR.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

import { Chromium } from "../../tests/browser/e2e/chromium.mjs";
import { EXTENSION_DIR, EXTENSION_ID } from "../../tests/browser/e2e/chromium-driver.mjs";
import { Firefox } from "../../tests/browser/e2e/firefox.mjs";
import { sleep } from "../../tests/browser/e2e/runner.mjs";
import { builtBinaries } from "../../tests/browser/e2e/suite.mjs";

const rounds = Number(process.argv[2] ?? 12);
const which = process.argv[3] ?? "both";
const refusals = Number(process.argv[4] ?? 3000);
const browsers = which === "both" ? ["chromium", "firefox"] : [which];
if (!browsers.every((name) => ["chromium", "firefox"].includes(name)))
    throw new Error(`unknown browser ${which}: chromium, firefox or both`);
const addonDir = browsers.includes("firefox") ? builtBinaries({ addon: true }).addon : null;
// Another copy of the unpacked extension (an older one, to compare) in place of the tree's.
const extensionDir = process.env.VELMORA_EXTENSION_DIR ?? EXTENSION_DIR;

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const load = () =>
    os
        .loadavg()
        .map((v) => v.toFixed(1))
        .join(" ");

const HEAVY_ROWS = 4000;
const pages = {
    "/plain": "<!doctype html><title>plain</title><p>A page with nothing on it.</p>",
    "/frame": "<!doctype html><title>frame</title><p>An advert.</p>",
    "/frames": `<!doctype html><title>frames</title>${Array.from(
        { length: 30 },
        (_, n) => `<iframe src="/frame?n=${n}" width=60 height=40></iframe>`,
    ).join("")}`,
    "/heavy": `<!doctype html><title>heavy</title><table>${Array.from(
        { length: HEAVY_ROWS },
        (_, n) =>
            `<tr><td>${n}</td><td><a href="/plain?${n}">row ${n}</a></td><td>${"x".repeat(40)}</td></tr>`,
    ).join("")}</table><script>
        let sum = 0;
        for (const cell of document.querySelectorAll("td")) sum += cell.textContent.length;
        document.title = "heavy " + sum;
    </script>`,
    "/calls": `<!doctype html><title>calls</title>
        <a id=blank href="/plain" target=_blank>blank</a><div id=plain>div</div>
        <script>
        document.getElementById("blank").addEventListener("click", (e) => e.preventDefault());
        function perCall(run, n) {
            for (let i = 0; i < 200; i += 1) run();
            const start = performance.now();
            for (let i = 0; i < n; i += 1) run();
            return ((performance.now() - start) * 1000) / n;
        }
        </script>`,
    "/refuse": `<!doctype html><title>refuse</title><script>
        function refuseAll(n) {
            let opened = 0;
            for (let i = 0; i < n; i += 1) {
                const w = window.open("/plain?popup=" + i, "_blank");
                if (w) { opened += 1; w.close(); }
            }
            return opened;
        }
        </script>`,
};

function serve() {
    const server = http.createServer((request, response) => {
        const body = pages[new URL(request.url, "http://x").pathname];
        response.writeHead(body ? 200 : 404, {
            "content-type": "text/html; charset=utf-8",
            "cache-control": "no-store",
        });
        response.end(body ?? "");
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The resident memory, in MiB, of a process and (for Chromium) its descendants.
function residentMiB(pid, withChildren) {
    const rss = (p) => {
        try {
            const line = readFileSync(`/proc/${p}/status`, "utf8").match(/VmRSS:\s+(\d+)/);
            return line ? Number(line[1]) / 1024 : 0;
        } catch {
            return 0;
        }
    };
    const children = (p) => {
        try {
            return readdirSync(`/proc/${p}/task`).flatMap((task) =>
                readFileSync(`/proc/${p}/task/${task}/children`, "utf8").trim().split(/\s+/).filter(Boolean),
            );
        } catch {
            return [];
        }
    };
    if (!withChildren) return rss(pid);
    let total = 0;
    const todo = [String(pid)];
    while (todo.length > 0) {
        const p = todo.pop();
        total += rss(p);
        todo.push(...children(p));
    }
    return total;
}

async function launch(name, root, label, extension) {
    const profileDir = path.join(root, `${name}-${label}`);
    mkdirSync(profileDir);
    if (name === "chromium") {
        const browser = await Chromium.launch({
            profileDir,
            env: process.env,
            // Without the extension, the browser's own blocker stops the refusing page's opens.
            popupBlocking: !extension,
            ...(extension ? { extensionDir, extensionId: EXTENSION_ID } : {}),
        });
        const worker = extension ? await browser.workerSession(EXTENSION_ID) : null;
        return {
            browser,
            worker,
            page: await browser.open("about:blank"),
            memory: () => residentMiB(browser.pid, true),
        };
    }
    const browser = await Firefox.launch({
        profileDir,
        env: process.env,
        preferences: { "dom.disable_open_during_load": !extension },
    });
    if (extension) await browser.installAddon(addonDir);
    return {
        browser,
        page: await browser.open("about:blank"),
        memory: () => residentMiB(browser.pid, false),
    };
}

async function loadMs(page, url) {
    await page.navigate(url);
    for (let i = 0; i < 50; i += 1) {
        const ms = await page.evaluate(
            `(() => { const n = performance.getEntriesByType("navigation")[0]; return n && n.loadEventEnd > 0 ? n.loadEventEnd : 0; })()`,
        );
        if (ms > 0) return ms;
        await sleep(20);
    }
    throw new Error(`no load time for ${url}`);
}

async function measure(name, root, base) {
    const sides = {
        with: await launch(name, root, "with", true),
        without: await launch(name, root, "without", false),
    };
    try {
        // A first load of each page, not counted: the caches and the extension's first start.
        for (const side of Object.values(sides))
            for (const kind of ["plain", "frames", "heavy"]) await loadMs(side.page, `${base}/${kind}`);
        const times = {
            with: { plain: [], frames: [], heavy: [] },
            without: { plain: [], frames: [], heavy: [] },
        };
        for (let round = 0; round < rounds; round += 1) {
            // Each round begins with the other profile, so neither gains from going first.
            const order = round % 2 ? ["without", "with"] : ["with", "without"];
            for (const kind of ["plain", "frames", "heavy"]) {
                for (const label of order) {
                    const ms = await loadMs(sides[label].page, `${base}/${kind}?r=${round}`);
                    times[label][kind].push(ms);
                }
            }
        }
        for (const kind of ["plain", "frames", "heavy"]) {
            const w = median(times.with[kind]);
            const wo = median(times.without[kind]);
            console.log(
                `  load ${kind.padEnd(6)}: with ${w.toFixed(1)} ms, without ${wo.toFixed(1)} ms, ` +
                    `ratio ${(w / wo).toFixed(2)} (medians of ${rounds} alternating loads each)`,
            );
        }

        const calls = {
            "a.click() on a _blank link, refused": `perCall(() => document.getElementById("blank").click(), N)`,
            "div.click()": `perCall(() => document.getElementById("plain").click(), N)`,
            "div.dispatchEvent(click)": `perCall(() => document.getElementById("plain").dispatchEvent(new MouseEvent("click", { bubbles: true })), N)`,
        };
        const timeCalls = async (what, expression) => {
            const per = { with: [], without: [] };
            for (let run = 0; run < 5; run += 1) {
                for (const label of run % 2 ? ["without", "with"] : ["with", "without"])
                    per[label].push(await sides[label].page.evaluate(expression.replace("N", "2000")));
            }
            console.log(
                `  ${what}: with ${median(per.with).toFixed(2)} µs, without ${median(per.without).toFixed(2)} µs per call (medians of 5 runs of 2000)`,
            );
        };
        for (const label of ["with", "without"]) await sides[label].page.navigate(`${base}/calls`);
        for (const [what, expression] of Object.entries(calls)) await timeCalls(what, expression);
        if (sides.with.worker) {
            // The same link allowed by the settings (the allowed list names the site).
            const allow = (allowed) =>
                sides.with.worker.evaluate(
                    `chrome.storage.local.set({ settings: { disabled: 0, hotkeyIndex: 0, allowed: ${JSON.stringify(allowed)} } }).then(() => true)`,
                );
            await allow(["127.0.0.1"]);
            await sleep(300);
            await timeCalls(
                "a.click() on a _blank link, allowed",
                calls["a.click() on a _blank link, refused"],
            );
            await allow([]);
            await sleep(300);
        }

        if (refusals === 0) return;
        // Memory: the same refusing page in both, then a new page.
        const before = { with: sides.with.memory(), without: sides.without.memory() };
        for (const label of ["with", "without"]) await sides[label].page.navigate(`${base}/refuse`);
        const opened = {};
        for (const label of ["with", "without"]) {
            opened[label] = 0;
            for (let done = 0; done < refusals; done += 500)
                opened[label] += await sides[label].page.evaluate(
                    `refuseAll(${Math.min(500, refusals - done)})`,
                );
        }
        if (sides.with.worker) {
            // The worker's count of the page's refusals, from the first to the last.
            const started = Date.now();
            let counted = 0;
            while (Date.now() - started < 120000) {
                counted = await sides.with.worker.evaluate(
                    `chrome.storage.session.get(null).then((all) => Math.max(0, ...Object.keys(all).filter((k) => k.startsWith("tab-")).map((k) => all[k].count)))`,
                );
                if (counted >= refusals) break;
                await sleep(100);
            }
            console.log(
                `  the worker's record counted ${counted} of ${refusals} refusals ${Date.now() - started} ms after the page's last`,
            );
        }
        await sleep(5000);
        const after = { with: sides.with.memory(), without: sides.without.memory() };
        for (const label of ["with", "without"]) await sides[label].page.navigate(`${base}/plain?after`);
        await sleep(10000);
        const later = { with: sides.with.memory(), without: sides.without.memory() };
        const mib = (v) => `${v.toFixed(0)} MiB`;
        console.log(
            `  memory after ${refusals} opens (windows made: with ${opened.with}, without ${opened.without}): ` +
                `with ${mib(before.with)} -> ${mib(after.with)} -> ${mib(later.with)} after a new page; ` +
                `without ${mib(before.without)} -> ${mib(after.without)} -> ${mib(later.without)}; ` +
                `growth with minus without: ${mib(after.with - before.with - (after.without - before.without))}, ` +
                `after a new page ${mib(later.with - before.with - (later.without - before.without))}`,
        );
    } finally {
        await sides.with.browser.close();
        await sides.without.browser.close();
    }
}

const root = mkdtempSync(path.join(os.tmpdir(), "velmora-page-cost-"));
const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
try {
    for (const name of browsers) {
        console.log(`${name} (load average at the start: ${load()})`);
        await measure(name, root, base);
    }
    console.log(`load average at the end: ${load()}`);
} finally {
    server.close();
    rmSync(root, { recursive: true, force: true });
}
