// Headless Chromium driven over its DevTools protocol on a pipe: the browser reads commands
// on its descriptor 3 and writes answers and events on its descriptor 4, each JSON message
// ended by a NUL byte. The browser runs in its own process group; closing kills exactly that
// group.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { endBrowser } from "./browser-process.mjs";
import { ProtocolClient } from "./protocol-client.mjs";

export const CHROMIUM_BINARY = process.env.VELMORA_CHROMIUM ?? "/usr/lib/chromium/chromium";

export function chromiumAvailable() {
    return existsSync(CHROMIUM_BINARY);
}

// The DevTools protocol's modifier bits.
export const MODIFIER_BITS = Object.freeze({ Alt: 1, Control: 2, Meta: 4, Shift: 8 });
const KEY_CODES = Object.freeze({ Alt: 18, Control: 17, Shift: 16 });

export class DevTools extends ProtocolClient {
    #buffer = Buffer.alloc(0);

    constructor(input, output) {
        super((text) => input.write(`${text}\0`));
        output.on("data", (chunk) => this.#onData(chunk));
        output.on("close", () => this.handleClose());
        output.on("error", () => this.handleClose());
        input.on("error", () => this.handleClose());
    }

    #onData(chunk) {
        this.#buffer = Buffer.concat([this.#buffer, chunk]);
        for (;;) {
            const end = this.#buffer.indexOf(0);
            if (end < 0) return;
            const text = this.#buffer.subarray(0, end).toString("utf8");
            this.#buffer = this.#buffer.subarray(end + 1);
            this.handle(JSON.parse(text));
        }
    }

    errorOf(message) {
        return message.error ? message.error.message : null;
    }

    send(method, params = {}, sessionId = undefined) {
        return super.send(method, params, sessionId ? { sessionId } : {});
    }

    waitFor(method, predicate = () => true, timeoutMs = 10000) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                stop();
                reject(new Error(`no ${method} within ${timeoutMs} ms`));
            }, timeoutMs);
            const stop = this.listen((message) => {
                if (message.method === method && predicate(message.params, message)) {
                    clearTimeout(timer);
                    stop();
                    resolve(message.params);
                }
            });
        });
    }
}

// One tab, attached with its own session.
class ChromiumPage {
    constructor(browser, targetId, sessionId) {
        this.browser = browser;
        this.targetId = targetId;
        this.sessionId = sessionId;
        this.modifiers = 0;
    }

    send(method, params = {}) {
        return this.browser.devtools.send(method, params, this.sessionId);
    }

    async evaluate(expression) {
        const result = await this.send("Runtime.evaluate", {
            expression,
            awaitPromise: true,
            returnByValue: true,
        });
        if (result.exceptionDetails)
            throw new Error(
                `page script failed: ${result.exceptionDetails.exception?.description ?? result.exceptionDetails.text}`,
            );
        return result.result.value;
    }

    async centre(selector) {
        const box = await this.evaluate(`(() => {
            const element = document.querySelector(${JSON.stringify(selector)});
            if (!element) return null;
            const r = element.getBoundingClientRect();
            return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
        })()`);
        if (!box) throw new Error(`no element ${selector} in the page`);
        return box;
    }

    // A user's click: trusted mouse events at the element's centre, with the keys held.
    async click(selector, { button = "left", modifiers = [] } = {}) {
        const { x, y } = await this.centre(selector);
        const bits = modifiers.reduce((sum, key) => sum | MODIFIER_BITS[key], this.modifiers);
        const buttons = { left: 1, middle: 4, right: 2 }[button];
        await this.send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y, modifiers: bits });
        await this.send("Input.dispatchMouseEvent", {
            type: "mousePressed",
            x,
            y,
            button,
            buttons,
            clickCount: 1,
            modifiers: bits,
        });
        await this.send("Input.dispatchMouseEvent", {
            type: "mouseReleased",
            x,
            y,
            button,
            buttons: 0,
            clickCount: 1,
            modifiers: bits,
        });
    }

    async keyDown(key) {
        this.modifiers |= MODIFIER_BITS[key];
        await this.send("Input.dispatchKeyEvent", {
            type: "rawKeyDown",
            key,
            code: `${key}Left`,
            windowsVirtualKeyCode: KEY_CODES[key],
            modifiers: this.modifiers,
        });
    }

    async keyUp(key) {
        this.modifiers &= ~MODIFIER_BITS[key];
        await this.send("Input.dispatchKeyEvent", {
            type: "keyUp",
            key,
            code: `${key}Left`,
            windowsVirtualKeyCode: KEY_CODES[key],
            modifiers: this.modifiers,
        });
    }

    async navigate(url) {
        const loaded = this.browser.devtools.waitFor(
            "Page.loadEventFired",
            (_p, m) => m.sessionId === this.sessionId,
            15000,
        );
        await this.send("Page.navigate", { url });
        await loaded;
        this.url = url;
    }

    activate() {
        return this.browser.devtools.send("Target.activateTarget", { targetId: this.targetId });
    }

    // A PNG of the page's element `selector` (the whole page without one).
    async picture(selector = "body") {
        const box = await this.evaluate(`(() => {
            const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
            return { x: r.left, y: r.top, width: Math.ceil(r.width), height: Math.ceil(r.height) };
        })()`);
        const { data } = await this.send("Page.captureScreenshot", {
            format: "png",
            clip: { ...box, scale: 1 },
            // A page longer than the window is taken whole.
            captureBeyondViewport: true,
        });
        return Buffer.from(data, "base64");
    }

    async close() {
        await this.browser.devtools.send("Target.closeTarget", { targetId: this.targetId }).catch(() => {});
    }
}

export class Chromium {
    #child;
    #exited;
    devtools;
    // targetId -> { url, openerId, createdAt, destroyedAt }
    targets = new Map();
    #ownTargets = new Set();

    // extensionDir: the unpacked extension; profileDir: a fresh user-data directory;
    // hostPath: the native host the profile's manifest names; env: the browser's environment.
    // Without extensionDir no extension is loaded at start; extraArgs go to the browser too;
    // firstPage is the tab the browser starts with.
    static async launch({
        extensionDir,
        profileDir,
        hostPath,
        extensionId,
        env,
        popupBlocking = false,
        extraArgs = [],
        firstPage = "about:blank",
    }) {
        if (hostPath) {
            const hosts = path.join(profileDir, "NativeMessagingHosts");
            mkdirSync(hosts, { recursive: true });
            writeFileSync(
                path.join(hosts, "org.velmora.host.json"),
                JSON.stringify(
                    {
                        name: "org.velmora.host",
                        description: "Velmora native host (test profile)",
                        path: hostPath,
                        type: "stdio",
                        allowed_origins: [`chrome-extension://${extensionId}/`],
                    },
                    null,
                    2,
                ),
            );
        }
        const args = [
            "--headless=new",
            "--no-sandbox",
            "--disable-gpu",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-dev-shm-usage",
            "--remote-debugging-pipe",
            `--user-data-dir=${profileDir}`,
            ...extraArgs,
        ];
        if (extensionDir)
            args.push(`--load-extension=${extensionDir}`, `--disable-extensions-except=${extensionDir}`);
        args.push(firstPage);
        // The browser's own blocker stops an open without a user's gesture before any
        // extension sees it; off, the extension is what closes such a popup.
        if (!popupBlocking) args.unshift("--disable-popup-blocking");
        const browser = new Chromium();
        browser.stderr = "";
        browser.#child = spawn(CHROMIUM_BINARY, args, {
            env,
            detached: true,
            stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"],
        });
        browser.#child.stderr.on("data", (chunk) => {
            browser.stderr = (browser.stderr + chunk.toString()).slice(-20000);
        });
        browser.#exited = new Promise((resolve) => browser.#child.on("exit", resolve));
        browser.devtools = new DevTools(browser.#child.stdio[3], browser.#child.stdio[4]);
        browser.devtools.listen((message) => browser.#onEvent(message));
        await browser.devtools.send("Target.setDiscoverTargets", { discover: true });
        return browser;
    }

    #onEvent({ method, params }) {
        if (method === "Target.targetCreated") {
            const info = params.targetInfo;
            this.targets.set(info.targetId, {
                type: info.type,
                url: info.url,
                openerId: info.openerId,
                createdAt: Date.now(),
                destroyedAt: null,
                own: this.#ownTargets.has(info.targetId),
            });
        } else if (method === "Target.targetInfoChanged") {
            // An extension's panel starts as another kind of target and becomes a page.
            const known = this.targets.get(params.targetInfo.targetId);
            if (known) Object.assign(known, { url: params.targetInfo.url, type: params.targetInfo.type });
        } else if (method === "Target.targetDestroyed") {
            const known = this.targets.get(params.targetId);
            if (known) known.destroyedAt = Date.now();
        }
    }

    get pid() {
        return this.#child?.pid;
    }

    async open(url) {
        const { targetId } = await this.devtools.send("Target.createTarget", { url: "about:blank" });
        const page = await this.attach(targetId);
        await page.navigate(url);
        return page;
    }

    // A page the test drives: one it opened, or one it takes over from the browser (which
    // then no longer counts as a window a page opened).
    async attach(targetId) {
        this.#ownTargets.add(targetId);
        const known = this.targets.get(targetId);
        if (known) known.own = true;
        const { sessionId } = await this.devtools.send("Target.attachToTarget", { targetId, flatten: true });
        const page = new ChromiumPage(this, targetId, sessionId);
        await page.send("Page.enable");
        await page.send("Runtime.enable");
        return page;
    }

    // The page targets showing `url` that are still open.
    openAt(url) {
        return [...this.targets.entries()]
            .filter(([, t]) => t.type === "page" && t.destroyedAt === null && t.url === url)
            .map(([targetId]) => targetId);
    }

    // The extension's worker, to read what it stored.
    async workerSession(extensionId, timeoutMs = 15000) {
        const deadline = Date.now() + timeoutMs;
        for (;;) {
            const { targetInfos } = await this.devtools.send("Target.getTargets");
            const worker = targetInfos.find(
                (t) => t.type === "service_worker" && t.url.startsWith(`chrome-extension://${extensionId}/`),
            );
            if (worker) {
                const { sessionId } = await this.devtools.send("Target.attachToTarget", {
                    targetId: worker.targetId,
                    flatten: true,
                });
                return {
                    evaluate: async (expression) => {
                        const result = await this.devtools.send(
                            "Runtime.evaluate",
                            {
                                expression,
                                awaitPromise: true,
                                returnByValue: true,
                            },
                            sessionId,
                        );
                        if (result.exceptionDetails)
                            throw new Error(
                                `worker script failed: ${result.exceptionDetails.exception?.description ?? result.exceptionDetails.text}`,
                            );
                        return result.result.value;
                    },
                };
            }
            if (Date.now() > deadline)
                throw new Error(`the extension's worker did not start:\n${this.stderr}`);
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
    }

    // New windows that pages opened since `since` (not the tabs the test opened itself).
    popupsSince(since) {
        return [...this.targets.entries()]
            .filter(([, t]) => t.type === "page" && !t.own && t.createdAt >= since)
            .map(([targetId, t]) => ({ targetId, ...t }));
    }

    async closeTarget(targetId) {
        await this.devtools.send("Target.closeTarget", { targetId }).catch(() => {});
    }

    async close() {
        if (!this.#child) return;
        const child = this.#child;
        this.#child = null;
        await endBrowser(child, this.#exited, () => this.devtools.send("Browser.close").catch(() => {}));
    }
}
