// One browser as a user starts it, with nothing done to it beforehand: Debian's
// /usr/bin/chromium with the user's own default profile, or firefox-esr with an empty profile
// folder, both headless. Serves a page on 127.0.0.1 whose button opens a popup from its click
// handler, clicks it as a user would, and says whether Velmora's extension was loaded and
// whether the popup was stopped (refused in the page, or closed). Run by scripts/check-installed-package as that user.
//
//   node popup-check.mjs chromium|firefox PROFILE closed|open TAG ID [PICTURE]
//
// PROFILE is Firefox's profile folder (Chromium uses the user's default one). The popup's
// address ends in "?tag=TAG", for finding its line in Log.txt. ID is the Chromium extension's
// id. With PICTURE, Firefox also shows about:addons and its picture is written there. Exit 0
// when the popup was stopped or stayed open as asked, 1 otherwise.
import { spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";

import { DevTools } from "../e2e/chromium.mjs";
import { Bidi } from "../e2e/firefox.mjs";

const [browserName, profile, expected, tag, EXTENSION_ID, picture] = process.argv.slice(2);
const ADDON_ID = "velmora@velmora.invalid";
// How long a closed popup may take, and how long one must stay to count as left open.
const CLOSE_BOUND_MS = 5000;
const OPEN_FOR_MS = 3000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const say = (text) => console.log(`${browserName}: ${text}`);

async function until(probe, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        const value = await probe();
        if (value || Date.now() > deadline) return value;
        await sleep(100);
    }
}

function serve() {
    const page = `<!DOCTYPE html><title>popup check</title>
<button id="open" style="position:absolute;left:40px;top:40px;width:200px;height:60px">open</button>
<script>
document.getElementById("open").addEventListener("click", () => {
    const opened = window.open("/ad.html?tag=${encodeURIComponent(tag)}", "_blank", "width=400,height=300");
    window.openResult = opened ? "opened" : "refused";
});
</script>`;
    const server = http.createServer((request, response) => {
        response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
        response.end(
            request.url.startsWith("/ad.html") ? "<!DOCTYPE html><title>ad</title>an advertisement" : page,
        );
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// A browser started as the leader of a process group of its own, so that its end takes
// exactly what it started.
function start(program, args, stdio) {
    const child = spawn(program, args, { detached: true, stdio });
    const exited = new Promise((resolve) => child.on("exit", resolve));
    const end = async () => {
        await Promise.race([exited, sleep(5000)]);
        try {
            process.kill(-child.pid, "SIGKILL");
        } catch {
            // The group is empty.
        }
    };
    return { child, exited, end };
}

async function chromium(pageUrl) {
    const browser = start(
        "/usr/bin/chromium",
        ["--headless=new", "--no-sandbox", "--remote-debugging-pipe", "about:blank"],
        ["ignore", "ignore", "ignore", "pipe", "pipe"],
    );
    const devtools = new DevTools(browser.child.stdio[3], browser.child.stdio[4]);
    const targets = new Map();
    devtools.listen(({ method, params }) => {
        if (method === "Target.targetCreated")
            targets.set(params.targetInfo.targetId, { ...params.targetInfo, createdAt: Date.now() });
        else if (method === "Target.targetDestroyed" && targets.has(params.targetId))
            targets.get(params.targetId).destroyedAt = Date.now();
    });
    try {
        await devtools.send("Target.setDiscoverTargets", { discover: true });
        const worker = `chrome-extension://${EXTENSION_ID}/`;
        const loaded = await until(() => [...targets.values()].some((t) => t.url.startsWith(worker)), 15000);
        say(
            loaded
                ? `extension ${EXTENSION_ID} loaded (its service worker runs)`
                : `extension ${EXTENSION_ID} not loaded`,
        );
        // The worker's listeners come after its modules: a popup in its first moments can be
        // missed (seen in about one run of three), so the user browses a little later.
        if (loaded) await sleep(2000);
        const { targetId } = await devtools.send("Target.createTarget", { url: pageUrl });
        const { sessionId } = await devtools.send("Target.attachToTarget", { targetId, flatten: true });
        const evaluate = async (expression) =>
            (await devtools.send("Runtime.evaluate", { expression, returnByValue: true }, sessionId)).result
                .value;
        await until(
            () => evaluate("document.readyState === 'complete' && !!document.getElementById('open')"),
            15000,
        );
        const clickedAt = Date.now();
        for (const type of ["mousePressed", "mouseReleased"])
            await devtools.send(
                "Input.dispatchMouseEvent",
                { type, x: 140, y: 70, button: "left", clickCount: 1 },
                sessionId,
            );
        return await verdict(
            loaded,
            () => [...targets.values()].find((t) => t.openerId === targetId),
            () => evaluate("window.openResult"),
            clickedAt,
        );
    } finally {
        await devtools.send("Browser.close").catch(() => {});
        await browser.end();
    }
}

// What the profile's add-on database says of Velmora's add-on, once Firefox wrote it.
function addonState() {
    const file = path.join(profile, "extensions.json");
    if (!existsSync(file)) return null;
    try {
        const addon = JSON.parse(readFileSync(file, "utf8")).addons.find((a) => a.id === ADDON_ID);
        return addon ? { active: addon.active, location: addon.location } : { absent: true };
    } catch {
        return null; // being written
    }
}

async function firefox(pageUrl) {
    const browser = start(
        "/usr/bin/firefox-esr",
        // A remote agent may not open about:addons; the browser may, as its first page.
        [
            "--headless",
            "--no-remote",
            "--remote-debugging-port=0",
            "--profile",
            profile,
            ...(picture ? ["about:addons"] : []),
        ],
        ["ignore", "pipe", "pipe"],
    );
    let output = "";
    const address = new Promise((resolve, reject) => {
        const read = (chunk) => {
            output += chunk.toString();
            const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(output);
            if (found) resolve(found[1]);
        };
        browser.child.stdout.on("data", read);
        browser.child.stderr.on("data", read);
        browser.exited.then(() => reject(new Error(`firefox-esr ended:\n${output}`)));
        setTimeout(() => reject(new Error(`no remote agent:\n${output}`)), 60000);
    });
    let bidi;
    try {
        bidi = await Bidi.open(`${(await address).replace(/\/$/, "")}/session`);
        const contexts = new Map();
        bidi.listen(({ method, params }) => {
            if (method === "browsingContext.contextCreated" && !params.parent)
                contexts.set(params.context, { ...params, createdAt: Date.now() });
            else if (method === "browsingContext.contextDestroyed" && contexts.has(params.context))
                contexts.get(params.context).destroyedAt = Date.now();
        });
        await bidi.send("session.new", { capabilities: {} });
        const state = await until(() => {
            const now = addonState();
            return now && (now.absent || now.active) ? now : null;
        }, 20000);
        say(
            state?.active
                ? `add-on ${ADDON_ID} active (location ${state.location})`
                : `add-on ${ADDON_ID} not active: ${JSON.stringify(state)}`,
        );
        if (state?.active) await sleep(2000); // its event page connects to the host
        await bidi.send("session.subscribe", {
            events: ["browsingContext.contextCreated", "browsingContext.contextDestroyed"],
        });
        const { contexts: tree } = await bidi.send("browsingContext.getTree", { maxDepth: 0 });
        const { context } = await bidi.send("browsingContext.create", { type: "tab" });
        await bidi.send("browsingContext.navigate", { context, url: pageUrl, wait: "complete" });
        const clickedAt = Date.now();
        await bidi.send("input.performActions", {
            context,
            actions: [
                {
                    type: "pointer",
                    id: "mouse",
                    parameters: { pointerType: "mouse" },
                    actions: [
                        { type: "pointerMove", x: 140, y: 70, origin: "viewport" },
                        { type: "pointerDown", button: 0 },
                        { type: "pointerUp", button: 0 },
                    ],
                },
            ],
        });
        // Opened by the page: Firefox opens tabs of its own too (its privacy notice, at a
        // profile's second start).
        const ok = await verdict(
            Boolean(state?.active),
            () => [...contexts.values()].find((c) => c.originalOpener === context),
            async () => {
                const answer = await bidi.send("script.evaluate", {
                    expression: "window.openResult",
                    target: { context },
                    awaitPromise: false,
                });
                return answer.result?.value;
            },
            clickedAt,
        );
        if (picture) {
            await bidi.send("browsingContext.activate", { context: tree[0].context });
            const { data } = await bidi.send("browsingContext.captureScreenshot", {
                context: tree[0].context,
            });
            writeFileSync(picture, Buffer.from(data, "base64"));
        }
        return ok;
    } finally {
        await bidi?.send("browser.close").catch(() => {});
        await browser.end();
    }
}

// Says what became of the page's popup; true when it is what was asked for: the extension
// there and the popup stopped, or neither. Stopped is either way the extension has: refused
// in the page (window.open gave the page nothing, and no window shows), or a window that
// opened and was closed. `popup()` is the window the page opened, once seen; `openResult()`
// what the page's window.open gave it ("opened", "refused", or nothing yet).
async function verdict(loaded, popup, openResult, clickedAt) {
    const blocking = expected === "closed";
    const seen = await until(
        async () => popup() ?? ((await openResult()) === "refused" ? "refused" : null),
        CLOSE_BOUND_MS,
    );
    if (!seen) {
        say(`no popup opened and none refused within ${CLOSE_BOUND_MS} ms of the click`);
        return false;
    }
    if (seen === "refused") {
        const refusedAfter = Date.now() - clickedAt;
        // Nor may a window follow the refusal.
        await sleep(OPEN_FOR_MS);
        const late = popup();
        say(
            late
                ? "the page's window.open was refused, yet a window opened"
                : `refused in the page (seen ${refusedAfter} ms after the click); no window opened`,
        );
        return !late && loaded && blocking;
    }
    const closed = await until(() => seen.destroyedAt, blocking ? CLOSE_BOUND_MS : OPEN_FOR_MS);
    say(
        closed
            ? `popup opened ${seen.createdAt - clickedAt} ms after the click, closed ${closed - seen.createdAt} ms later`
            : `popup opened ${seen.createdAt - clickedAt} ms after the click, still open ${Date.now() - seen.createdAt} ms later`,
    );
    return loaded === blocking && Boolean(closed) === blocking;
}

const server = await serve();
const pageUrl = `http://127.0.0.1:${server.address().port}/`;
let ok = false;
try {
    ok = await (browserName === "chromium" ? chromium(pageUrl) : firefox(pageUrl));
} catch (error) {
    say(`failed: ${error.message}`);
} finally {
    server.close();
}
process.exit(ok ? 0 : 1);
