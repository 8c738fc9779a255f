// Headless Firefox ESR driven over WebDriver BiDi on a WebSocket on 127.0.0.1. The browser
// runs in its own process group with a fresh profile; closing kills exactly that group.
import { spawn } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import path from "node:path";

import { endBrowser } from "./browser-process.mjs";
import { ProtocolClient } from "./protocol-client.mjs";
import { WebSocketClient } from "./websocket.mjs";

export const FIREFOX_BINARY = process.env.VELMORA_FIREFOX ?? "/usr/bin/firefox-esr";

export function firefoxAvailable() {
    return existsSync(FIREFOX_BINARY);
}

// WebDriver's code points for the keys the cases hold.
const KEYS = Object.freeze({ Alt: "\uE00A", Control: "\uE009", Meta: "\uE03D", Shift: "\uE008" });
const BUTTONS = Object.freeze({ left: 0, middle: 1, right: 2 });

// A quiet profile: nothing on the network but the test's own site, and the browser's own
// popup blocker off so that the add-on is what closes a popup opened without a click.
const PREFERENCES = {
    "dom.disable_open_during_load": false,
    "browser.shell.checkDefaultBrowser": false,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": false,
    "datareporting.policy.dataSubmissionEnabled": false,
    "toolkit.telemetry.reportingpolicy.firstRun": false,
    "app.update.disabledForTesting": true,
    "extensions.update.enabled": false,
    "browser.tabs.warnOnClose": false,
    "browser.warnOnQuit": false,
    // WebDriver BiDi's input does not reach a frame in another process in headless Firefox
    // ESR 153, so a user's click in a cross-origin frame could not be played otherwise; the
    // add-on's scripts run in every frame either way.
    "fission.autostart": false,
    // Add-ons from the profile and the application only: no system-wide add-on (an installed
    // Velmora package's, another Debian webext-* package's) runs beside the one under test.
    "extensions.enabledScopes": 5,
};

// A BiDi value as plain data (only what the tests read: primitives, arrays, objects).
export function fromRemote(value) {
    switch (value?.type) {
        case "undefined":
            return undefined;
        case "null":
            return null;
        case "string":
        case "boolean":
            return value.value;
        case "number":
            return typeof value.value === "number" ? value.value : Number(value.value);
        case "array":
            return (value.value ?? []).map(fromRemote);
        case "object":
            return Object.fromEntries(
                (value.value ?? []).map(([k, v]) => [
                    typeof k === "string" ? k : fromRemote(k),
                    fromRemote(v),
                ]),
            );
        default:
            throw new Error(`cannot read a ${value?.type} from the page`);
    }
}

export class Bidi extends ProtocolClient {
    #socket;

    static open(url) {
        return new Promise((resolve, reject) => {
            const socket = new WebSocketClient(url);
            socket.addEventListener("open", () => resolve(new Bidi(socket)), { once: true });
            socket.addEventListener("error", () => reject(new Error(`cannot connect to ${url}`)), {
                once: true,
            });
        });
    }

    constructor(socket) {
        super((text) => socket.send(text));
        this.#socket = socket;
        socket.addEventListener("message", (event) => this.handle(JSON.parse(event.data)));
        socket.addEventListener("close", () => this.handleClose());
    }

    errorOf(message) {
        return message.type === "error" ? `${message.error}: ${message.message}` : null;
    }

    close() {
        this.#socket.close();
    }
}

// One tab the test opened.
class FirefoxPage {
    constructor(browser, context) {
        this.browser = browser;
        this.context = context;
        this.held = [];
    }

    async evaluate(expression) {
        const result = await this.browser.bidi.send("script.evaluate", {
            expression,
            target: { context: this.context },
            awaitPromise: true,
        });
        if (result.type === "exception")
            throw new Error(`page script failed: ${result.exceptionDetails?.text}`);
        return fromRemote(result.result);
    }

    async centre(selector) {
        const box = await this.evaluate(`(() => {
            const element = document.querySelector(${JSON.stringify(selector)});
            if (!element) return null;
            const r = element.getBoundingClientRect();
            return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
        })()`);
        if (!box) throw new Error(`no element ${selector} in the page`);
        return box;
    }

    #perform(actions) {
        return this.browser.bidi.send("input.performActions", { context: this.context, actions });
    }

    // A user's click: trusted pointer events at the element's centre, with the keys held.
    async click(selector, { button = "left", modifiers = [] } = {}) {
        const { x, y } = await this.centre(selector);
        const down = modifiers.map((key) => ({ type: "keyDown", value: KEYS[key] }));
        const up = modifiers.map((key) => ({ type: "keyUp", value: KEYS[key] }));
        const pause = { type: "pause", duration: 0 };
        const pointer = [
            { type: "pointerMove", x, y, origin: "viewport" },
            { type: "pointerDown", button: BUTTONS[button] },
            { type: "pointerUp", button: BUTTONS[button] },
        ];
        // Sources tick together: the keys go down before the pointer moves and up after it.
        await this.#perform([
            { type: "key", id: "keyboard", actions: [...down, ...pointer.map(() => pause), ...up] },
            {
                type: "pointer",
                id: "mouse",
                parameters: { pointerType: "mouse" },
                actions: [...down.map(() => pause), ...pointer, ...up.map(() => pause)],
            },
        ]);
    }

    // Keys stay down between calls: the session's input state keeps them.
    keyDown(key) {
        return this.#perform([
            { type: "key", id: "keyboard", actions: [{ type: "keyDown", value: KEYS[key] }] },
        ]);
    }

    keyUp(key) {
        return this.#perform([
            { type: "key", id: "keyboard", actions: [{ type: "keyUp", value: KEYS[key] }] },
        ]);
    }

    async navigate(url) {
        await this.browser.bidi.send("browsingContext.navigate", {
            context: this.context,
            url,
            wait: "complete",
        });
        this.url = url;
    }

    activate() {
        return this.browser.bidi.send("browsingContext.activate", { context: this.context });
    }

    // A PNG of the page's element `selector` (the whole page without one).
    async picture(selector = "body") {
        const box = await this.evaluate(`(() => {
            const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
            return { x: r.left, y: r.top, width: Math.ceil(r.width), height: Math.ceil(r.height) };
        })()`);
        const { data } = await this.browser.bidi.send("browsingContext.captureScreenshot", {
            context: this.context,
            clip: { type: "box", ...box },
            // A page longer than the window is taken whole (the box is the body's, unscrolled).
            origin: "document",
        });
        return Buffer.from(data, "base64");
    }

    async close() {
        await this.browser.bidi.send("browsingContext.close", { context: this.context }).catch(() => {});
    }
}

export class Firefox {
    #child;
    #exited;
    bidi;
    stderr = "";
    // context -> { url, createdAt, destroyedAt, own, opened (by a page) }
    contexts = new Map();
    #own = new Set();

    // profileDir: a fresh, empty profile folder; env: the browser's environment (its HOME is
    // where Firefox looks for the host's manifest).
    // firstPage: the tab the browser starts with.
    static async launch({ profileDir, env, preferences = {}, firstPage = "about:blank" }) {
        const prefs = { ...PREFERENCES, ...preferences };
        writeFileSync(
            path.join(profileDir, "user.js"),
            Object.entries(prefs)
                .map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`)
                .join(""),
        );
        const browser = new Firefox();
        // Port 0: the browser takes a free port and says which on standard error.
        browser.#child = spawn(
            FIREFOX_BINARY,
            ["--headless", "--no-remote", "--remote-debugging-port=0", "--profile", profileDir, firstPage],
            {
                env: { ...env, MOZ_CRASHREPORTER_DISABLE: "1" },
                detached: true,
                stdio: ["ignore", "pipe", "pipe"],
            },
        );
        browser.#exited = new Promise((resolve) => browser.#child.on("exit", resolve));
        const address = new Promise((resolve, reject) => {
            const timer = setTimeout(
                () => reject(new Error(`Firefox did not start its remote agent:\n${browser.stderr}`)),
                30000,
            );
            const read = (chunk) => {
                browser.stderr = (browser.stderr + chunk.toString()).slice(-20000);
                const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(browser.stderr);
                if (found) {
                    clearTimeout(timer);
                    resolve(found[1]);
                }
            };
            browser.#child.stderr.on("data", read);
            browser.#child.stdout.on("data", read);
            browser.#exited.then((code) => {
                clearTimeout(timer);
                reject(
                    new Error(`Firefox ended (${code}) before its remote agent was up:\n${browser.stderr}`),
                );
            });
        });
        try {
            const base = await address;
            browser.bidi = await Bidi.open(`${base.replace(/\/$/, "")}/session`);
            browser.bidi.listen((message) => browser.#onEvent(message));
            await browser.bidi.send("session.new", { capabilities: {} });
            await browser.bidi.send("session.subscribe", {
                events: [
                    "browsingContext.contextCreated",
                    "browsingContext.contextDestroyed",
                    "browsingContext.navigationStarted",
                    "browsingContext.load",
                ],
            });
        } catch (error) {
            await browser.close();
            throw error;
        }
        return browser;
    }

    #onEvent({ method, params }) {
        if (method === "browsingContext.contextCreated") {
            // Frames are not windows.
            if (params.parent) return;
            // A Shift click opens a new browser window, which comes with a new tab of its own
            // that no page opened.
            if (!this.contexts.has(params.context))
                this.contexts.set(params.context, {
                    url: params.url,
                    createdAt: Date.now(),
                    destroyedAt: null,
                    own: this.#own.has(params.context),
                    opened: Boolean(params.originalOpener),
                });
        } else if (method === "browsingContext.contextDestroyed") {
            const known = this.contexts.get(params.context);
            if (known && known.destroyedAt === null) known.destroyedAt = Date.now();
        } else if (method === "browsingContext.navigationStarted" || method === "browsingContext.load") {
            const known = this.contexts.get(params.context);
            if (known && params.url) known.url = params.url;
        }
    }

    get pid() {
        return this.#child?.pid;
    }

    // A temporary add-on from an unpacked folder or an .xpi; its id.
    async installAddon(file) {
        const extensionData = file.endsWith(".xpi")
            ? { type: "archivePath", path: file }
            : { type: "path", path: file };
        const { extension } = await this.bidi.send("webExtension.install", { extensionData });
        return extension;
    }

    async newTab() {
        const { context } = await this.bidi.send("browsingContext.create", { type: "tab" });
        this.#own.add(context);
        const known = this.contexts.get(context);
        if (known) known.own = true;
        else
            this.contexts.set(context, {
                url: "about:blank",
                createdAt: Date.now(),
                destroyedAt: null,
                own: true,
            });
        return new FirefoxPage(this, context);
    }

    async open(url) {
        const page = await this.newTab();
        await page.navigate(url);
        return page;
    }

    // A tab the test drives that something else opened (which then no longer counts as a
    // window a page opened).
    attach(context) {
        this.#own.add(context);
        const known = this.contexts.get(context);
        if (known) known.own = true;
        return new FirefoxPage(this, context);
    }

    // The top-level contexts showing `url` that are still open.
    openAt(url) {
        return [...this.contexts.entries()]
            .filter(([, c]) => c.destroyedAt === null && c.url === url)
            .map(([context]) => context);
    }

    // New windows that pages opened since `since` (not the tabs the test opened itself).
    popupsSince(since) {
        return [...this.contexts.entries()]
            .filter(([, c]) => !c.own && c.opened && c.createdAt >= since)
            .map(([targetId, { url, createdAt, destroyedAt }]) => ({
                targetId,
                url,
                createdAt,
                destroyedAt,
            }));
    }

    async closeContext(context) {
        await this.bidi.send("browsingContext.close", { context }).catch(() => {});
    }

    async close() {
        if (!this.#child) return;
        const child = this.#child;
        this.#child = null;
        await endBrowser(child, this.#exited, () => {
            if (this.bidi && !this.bidi.closed) this.bidi.send("browser.close").catch(() => {});
        });
        this.bidi?.close();
    }
}
