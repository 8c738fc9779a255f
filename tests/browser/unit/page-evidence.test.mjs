// The isolated content script in a small fake of a frame: its event listeners fed with
// trusted and untrusted events, its answers to the page world's asks, and what it tells the
// worker. The extension's classic scripts are run as a frame runs them, one after another
// in one global.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";
import vm from "node:vm";

const EXTENSION = new URL("../../../browser/extension/", import.meta.url);
const SCRIPTS = [
    "adapter.js",
    "decision.js",
    "evidence.js",
    "tab-under.js",
    "tab-under-guard.js",
    "page-evidence.js",
].map((name) => [name, readFileSync(new URL(name, EXTENSION), "utf8")]);

const PAGE = "http://news.example/article";
const LINK = "http://news.example/story";
const AD = "http://ads.example/win";
const ON = { disabled: 0, hotkeyIndex: 1, allowed: [] };

class FakeNode {
    parentNode = null;
    assignedSlot = null;
}
class Element extends FakeNode {
    constructor(tag, { attributes = {}, style = {}, pseudo = {}, text = "", children = [] } = {}) {
        super();
        this.tagName = tag.toUpperCase();
        this.attributes = { ...attributes };
        this.style = style;
        this.pseudo = pseudo;
        this.text = text;
        this.children = children;
        for (const child of children) child.parentNode = this;
    }
    hasAttribute(name) {
        return name in this.attributes;
    }
    get textContent() {
        return this.text + this.children.map((child) => child.textContent).join("");
    }
    descendants() {
        return this.children.flatMap((child) => [child, ...child.descendants()]);
    }
    querySelectorAll(selector) {
        if (selector === "*") return this.descendants();
        const tags = selector.split(",").map((tag) => tag.trim().toUpperCase());
        return this.descendants().filter((element) => tags.includes(element.tagName));
    }
    querySelector(selector) {
        return this.querySelectorAll(selector)[0] ?? null;
    }
}
class HTMLAnchorElement extends Element {
    constructor(href, options = {}) {
        super("a", { ...options, attributes: { href, ...options.attributes } });
    }
    get href() {
        return this.attributes.href;
    }
    get target() {
        return this.attributes.target ?? "";
    }
    set target(value) {
        this.attributes.target = value;
    }
    set href(value) {
        this.attributes.href = value;
    }
}
class HTMLAreaElement extends HTMLAnchorElement {}
class HTMLButtonElement extends Element {}
class HTMLInputElement extends Element {}
class ShadowRoot extends FakeNode {}

const DEFAULT_STYLE = {
    opacity: "1",
    visibility: "visible",
    filter: "none",
    backgroundImage: "none",
    backgroundColor: "rgba(0, 0, 0, 0)",
    boxShadow: "none",
    ...Object.fromEntries(
        ["Top", "Right", "Bottom", "Left"].flatMap((side) => [
            [`border${side}Width`, "0px"],
            [`border${side}Style`, "none"],
            [`border${side}Color`, "rgb(0, 0, 0)"],
        ]),
    ),
};

// A frame at `url` (inside a page at `top` when that differs), with the extension's scripts
// loaded. The storage and the worker's answer to the frame's greeting come when the test
// says so. With `navigation`, the frame has the Navigation API (f.navigate) and its timers
// run only when the test says so (f.runTimers).
function frame({ url = PAGE, top = url, navigation = false } = {}) {
    const timers = [];
    const navigateListeners = [];
    const assigned = [];
    const listeners = new Map();
    const sent = [];
    const fromWorker = [];
    const storageChanged = [];
    let answerStorage;
    let answerHello;
    const storage = new Promise((resolve) => {
        answerStorage = resolve;
    });
    const hello = new Promise((resolve) => {
        answerHello = resolve;
    });
    const on = (target) => ({
        addEventListener(type, fn) {
            if (!target.has(type)) target.set(type, []);
            target.get(type).push(fn);
        },
        removeEventListener(type, fn) {
            target.set(
                type,
                (target.get(type) ?? []).filter((f) => f !== fn),
            );
        },
    });
    const windowListeners = on(listeners);
    const context = {
        chrome: {
            runtime: {
                id: "velmora",
                sendMessage(message) {
                    sent.push(message);
                    return message.type === "hello" ? hello : Promise.resolve();
                },
                onMessage: { addListener: (fn) => fromWorker.push(fn) },
            },
            storage: {
                local: { get: () => storage },
                onChanged: { addListener: (fn) => storageChanged.push(fn) },
            },
        },
        document: { URL: url, baseURI: url, querySelector: () => null },
        addEventListener: windowListeners.addEventListener,
        removeEventListener: windowListeners.removeEventListener,
        dispatchEvent(event) {
            for (const fn of listeners.get(event.type) ?? []) fn(event);
            return true;
        },
        getComputedStyle: (element, pseudo) => ({
            ...DEFAULT_STYLE,
            content: pseudo ? "none" : "normal",
            ...(pseudo ? element.pseudo[pseudo] : element.style),
        }),
        Event: class Event {
            constructor(type) {
                this.type = type;
            }
        },
        Element,
        HTMLAnchorElement,
        HTMLAreaElement,
        HTMLButtonElement,
        HTMLInputElement,
        ShadowRoot,
        URL,
        performance,
        setTimeout: navigation ? (fn, ms) => timers.push({ fn, ms }) : setTimeout,
        clearTimeout: navigation ? (id) => (timers[id - 1] = null) : clearTimeout,
        navigation: navigation
            ? { addEventListener: (type, fn) => type === "navigate" && navigateListeners.push(fn) }
            : undefined,
        location: { assign: (address) => assigned.push(address) },
    };
    vm.createContext(context);
    vm.runInContext("globalThis.window = globalThis;", context);
    context.top =
        top === url
            ? context
            : {
                  get location() {
                      throw new Error("SecurityError: another origin");
                  },
              };
    for (const [name, source] of SCRIPTS) vm.runInContext(source, context, { filename: name });

    let channelListener = null;
    const f = {
        sent,
        // Where the extension itself sent the frame.
        assigned,
        // A navigation of the frame, as its navigate event tells it: true when cancelled.
        navigate(address, { userInitiated = false, sameDocument = false } = {}) {
            const navigateEvent = {
                destination: { url: address, sameDocument },
                userInitiated,
                cancelable: true,
                navigationType: "push",
                defaultPrevented: false,
                preventDefault() {
                    this.defaultPrevented = true;
                },
            };
            for (const fn of navigateListeners) fn(navigateEvent);
            return navigateEvent.defaultPrevented;
        },
        // Every timer due by now, however long it was set for.
        runTimers() {
            for (let i = 0; i < timers.length; i += 1) {
                const timer = timers[i];
                timers[i] = null;
                timer?.fn();
            }
        },
        // Messages of one type the frame sent the worker, in order.
        told: (type) => sent.filter((m) => m.type === type),
        fire(type, event) {
            for (const fn of listeners.get(type) ?? []) fn(event);
        },
        async ready({ settings = ON, page = top, modifiers, once } = {}) {
            answerStorage({ settings });
            answerHello({ page, modifiers, once });
            await hello;
            await storage;
            await new Promise((resolve) => setImmediate(resolve));
        },
        changeSettings(settings) {
            for (const fn of storageChanged) fn({ settings: { newValue: settings } }, "local");
        },
        fromWorker(message) {
            for (const fn of fromWorker) fn(message, {}, () => {});
        },
        // The page world's offer of its node; the frame takes the first one only.
        offer() {
            const channel = {
                addEventListener(type, fn) {
                    if (type === "velmora-open") this.listener = fn;
                },
                listener: null,
            };
            const event = {
                type: "velmora-hello",
                relatedTarget: channel,
                defaultPrevented: false,
                preventDefault() {
                    this.defaultPrevented = true;
                },
            };
            f.fire("velmora-hello", event);
            channelListener ??= channel.listener;
            return { channel, taken: event.defaultPrevented };
        },
        // What the worker's look at the open tabs finds in this frame.
        covered: () => context.velmoraCovered(),
        // The extension reloaded or updated under the page: this script no longer reaches it.
        orphan() {
            delete context.chrome.runtime.id;
        },
        // The page world asking about one open: true when it was refused. `opener`: the frame
        // window the page reached into and opened from.
        ask(url, refusable = true, opener = undefined) {
            const event = {
                type: "velmora-open",
                detail: JSON.stringify({ url, refusable, opener }),
                defaultPrevented: false,
                preventDefault() {
                    this.defaultPrevented = true;
                },
            };
            channelListener(event);
            return event.defaultPrevented;
        },
    };
    return f;
}

// A DOM event as the frame's listeners see it: `path` from the hit element outwards.
function event(
    type,
    path,
    { trusted = true, button = 0, key = "", shift = false, ctrl = false, cancelable = false } = {},
) {
    return {
        type,
        isTrusted: trusted,
        cancelable,
        defaultPrevented: false,
        preventDefault() {
            if (this.cancelable) this.defaultPrevented = true;
        },
        metaKey: false,
        button,
        key,
        shiftKey: shift,
        ctrlKey: ctrl,
        altKey: false,
        target: path[0],
        composedPath: () => path,
    };
}

// A user's left click on `hit`, inside `link`: the press, then (after `between`) the click.
function userClick(f, hit, link, { between = () => {}, trusted = true } = {}) {
    const path = hit === link ? [link] : [hit, link];
    f.fire("pointerdown", event("pointerdown", path, { trusted }));
    f.fire("mousedown", event("mousedown", path, { trusted }));
    between();
    f.fire("click", event("click", path, { trusted }));
}

const links = (f) => f.told("link").map(({ kind, href }) => `${kind} ${href}`);
const marks = (f) => f.told("scripted").map(({ url }) => url);

describe("which clicks on a link are the user's", () => {
    const visible = () => new HTMLAnchorElement(LINK, { text: "a story" });
    // [name, build() -> { hit, link, between }, expected { links, marks }]
    const cases = [
        [
            "a click on a visible link",
            () => ({ link: visible() }),
            { links: [`press ${LINK}`, `click ${LINK}`], marks: [] },
        ],
        [
            "a script's click is nobody's",
            () => ({ link: visible(), trusted: false }),
            { links: [], marks: [] },
        ],
        [
            "an address swapped to another site after the press",
            () => {
                const link = visible();
                return {
                    link,
                    between: () => {
                        link.href = AD;
                    },
                };
            },
            { links: [`press ${LINK}`], marks: [AD] },
        ],
        [
            "an address changed to the page's own site (a click-tracking redirect)",
            () => {
                const link = new HTMLAnchorElement("http://elsewhere.example/", { text: "result" });
                return {
                    link,
                    between: () => {
                        link.href = "http://www.news.example/url?q=elsewhere";
                    },
                };
            },
            {
                links: ["press http://elsewhere.example/", "click http://www.news.example/url?q=elsewhere"],
                marks: [],
            },
        ],
        [
            "an address changed within the pressed address's site",
            () => {
                const link = visible();
                return {
                    link,
                    between: () => {
                        link.href = "http://cdn.news.example/story";
                    },
                };
            },
            { links: [`press ${LINK}`, "click http://cdn.news.example/story"], marks: [] },
        ],
        [
            "a fully transparent link",
            () => ({ link: new HTMLAnchorElement(AD, { text: "x", style: { opacity: "0" } }) }),
            { links: [], marks: [AD] },
        ],
        [
            "a nearly transparent ancestor",
            () => {
                const link = new HTMLAnchorElement(AD, { text: "x" });
                new Element("div", { style: { opacity: "0.05" }, children: [link] });
                return { link };
            },
            { links: [], marks: [AD] },
        ],
        [
            "faded ancestors that multiply to nearly transparent",
            () => {
                const link = new HTMLAnchorElement(AD, { text: "x", style: { opacity: "0.3" } });
                new Element("div", { style: { opacity: "0.3" }, children: [link] });
                return { link };
            },
            { links: [], marks: [AD] },
        ],
        [
            "half faded is still seen",
            () => {
                const link = new HTMLAnchorElement(LINK, { text: "x", style: { opacity: "0.5" } });
                new Element("div", { style: { opacity: "0.5" }, children: [link] });
                return { link };
            },
            { links: [`press ${LINK}`, `click ${LINK}`], marks: [] },
        ],
        [
            "a filter that makes it transparent",
            () => ({ link: new HTMLAnchorElement(AD, { text: "x", style: { filter: "opacity(0)" } }) }),
            { links: [], marks: [AD] },
        ],
        [
            "a hidden element hit inside the link",
            () => {
                const hit = new Element("span", { text: "x", style: { visibility: "hidden" } });
                return { hit, link: new HTMLAnchorElement(AD, { children: [hit] }) };
            },
            { links: [], marks: [AD] },
        ],
        [
            "an empty link laid over the page that paints nothing",
            () => ({ link: new HTMLAnchorElement(AD) }),
            { links: [], marks: [AD] },
        ],
        [
            "a card's link whose box an empty ::after stretches",
            () => ({
                link: new HTMLAnchorElement(LINK, {
                    text: "Read the story",
                    pseudo: { "::after": { content: '""' } },
                }),
            }),
            { links: [`press ${LINK}`, `click ${LINK}`], marks: [] },
        ],
        [
            "an empty link showing a background picture",
            () => ({
                link: new HTMLAnchorElement(LINK, { style: { backgroundImage: 'url("logo.png")' } }),
            }),
            { links: [`press ${LINK}`, `click ${LINK}`], marks: [] },
        ],
        [
            "an empty link around a picture",
            () => ({
                link: new HTMLAnchorElement(LINK, { children: [new Element("img")] }),
            }),
            { links: [`press ${LINK}`, `click ${LINK}`], marks: [] },
        ],
        [
            "an empty link with an icon in ::before",
            () => ({
                link: new HTMLAnchorElement(LINK, { pseudo: { "::before": { content: '"\\f09a"' } } }),
            }),
            { links: [`press ${LINK}`, `click ${LINK}`], marks: [] },
        ],
        [
            "an image map's area",
            () => ({ link: new HTMLAreaElement(LINK) }),
            { links: [`press ${LINK}`, `click ${LINK}`], marks: [] },
        ],
    ];
    for (const [name, build, expected] of cases) {
        test(name, () => {
            const f = frame();
            const { link, hit = link, between, trusted } = build();
            userClick(f, hit, link, { between, trusted });
            assert.deepEqual({ links: links(f), marks: marks(f) }, expected);
        });
    }

    test("an address set before the press (at load, on hover) is the one pressed", () => {
        const f = frame();
        const link = new HTMLAnchorElement("http://news.example/#", { text: "more" });
        link.href = AD;
        userClick(f, link, link);
        assert.deepEqual(links(f), [`press ${AD}`, `click ${AD}`]);
    });

    test("an address a click handler swaps after the click is judged once the event is over", async () => {
        const f = frame();
        const link = new HTMLAnchorElement(LINK, { text: "a story" });
        userClick(f, link, link);
        link.href = AD;
        await new Promise((resolve) => setTimeout(resolve, 5));
        assert.deepEqual(
            { links: links(f), marks: marks(f) },
            { links: [`press ${LINK}`, `click ${LINK}`], marks: [AD] },
        );
    });

    // [name, link's target, click's keys, settings, expected: refused as clicked]
    const refusals = [
        ["a swapped link into a new tab is refused as it is clicked", "_blank", {}, ON, true],
        ["a swapped link Ctrl-clicked is refused as it is clicked", "", { ctrl: true }, ON, true],
        ["a swapped link in the same tab is only marked", "", {}, ON, false],
        ["a swapped link into a named window is only marked", "other", {}, ON, false],
        ["with blocking off a swapped link is only marked", "_blank", {}, { ...ON, disabled: 1 }, false],
    ];
    for (const [name, target, keys, settings, expected] of refusals) {
        test(name, async () => {
            const f = frame();
            await f.ready({ settings });
            const link = new HTMLAnchorElement(LINK, { text: "a story" });
            link.target = target;
            f.fire("pointerdown", event("pointerdown", [link]));
            link.href = AD;
            // The click comes in a task of its own, after the press's.
            await new Promise((resolve) => setTimeout(resolve, 1));
            const click = event("click", [link], { cancelable: true, ...keys });
            f.fire("click", click);
            await new Promise((resolve) => setTimeout(resolve, 5));
            assert.deepEqual(
                {
                    cancelled: click.defaultPrevented,
                    refused: f.told("refused").map((m) => m.url),
                    // The press is withdrawn at once: the browser would open the new address.
                    withdrawn: f.told("scripted").map((m) => m.withdraw),
                },
                {
                    cancelled: expected,
                    refused: expected ? [AD] : [],
                    withdrawn: expected ? [LINK] : [LINK, LINK],
                },
            );
        });
    }

    test("middle click, Enter and the context menu", () => {
        const f = frame();
        const link = new HTMLAnchorElement(LINK, { text: "a story" });
        f.fire("pointerdown", event("pointerdown", [link], { button: 1 }));
        f.fire("auxclick", event("auxclick", [link], { button: 1 }));
        f.fire("keydown", event("keydown", [link], { key: "Enter" }));
        f.fire("click", event("click", [link]));
        f.fire("contextmenu", event("contextmenu", [link], { button: 2 }));
        f.fire("auxclick", event("auxclick", [link], { button: 1, trusted: false }));
        f.fire("contextmenu", event("contextmenu", [link], { button: 2, trusted: false }));
        assert.deepEqual(links(f), [
            `press ${LINK}`,
            `aux ${LINK}`,
            `key ${LINK}`,
            `click ${LINK}`,
            `menu ${LINK}`,
        ]);
    });

    test("a page's forged Enter on a link lends no press to the click after it", () => {
        const f = frame();
        const link = new HTMLAnchorElement(AD, { text: "x", style: { opacity: "0" } });
        f.fire("keydown", event("keydown", [link], { key: "Enter", trusted: false }));
        f.fire("click", event("click", [link]));
        assert.deepEqual({ links: links(f), marks: marks(f) }, { links: [], marks: [AD] });
    });

    test("a right press swapped before the context menu", () => {
        const f = frame();
        const link = new HTMLAnchorElement(LINK, { text: "a story" });
        f.fire("pointerdown", event("pointerdown", [link], { button: 2 }));
        link.href = AD;
        f.fire("contextmenu", event("contextmenu", [link], { button: 2 }));
        assert.deepEqual({ links: links(f), marks: marks(f) }, { links: [], marks: [AD] });
    });

    test("a user's click on a visible submit control; a script's is nobody's", () => {
        const f = frame();
        const form = { action: "http://news.example/find" };
        const button = new HTMLButtonElement("button", {
            text: "Find",
            style: { backgroundColor: "rgb(239, 239, 239)" },
        });
        Object.assign(button, { form, type: "submit" });
        f.fire("click", event("click", [button], { trusted: false }));
        f.fire("click", event("click", [button]));
        assert.deepEqual(links(f), ["submit http://news.example/find"]);
    });
});

describe("the verdict on a script's open, before any window exists", () => {
    test("nothing is refused before the settings and the worker's answer are here", async () => {
        const f = frame();
        f.offer();
        assert.equal(f.ask(AD), false);
        assert.deepEqual(marks(f), [AD]);
        await f.ready();
        assert.equal(f.ask(AD), true);
        assert.deepEqual(
            f.told("refused").map(({ url }) => url),
            [AD],
        );
        assert.equal(typeof f.told("refused")[0].time, "number");
    });

    // [name, frame options, ready options, prepare(f), url, refusable, expected refused]
    const cases = [
        ["a popup is refused", {}, {}, () => {}, AD, true, true],
        ["a relative address is resolved against the frame", {}, {}, () => {}, "/win", true, true],
        ["blocking off", {}, { settings: { ...ON, disabled: 1 } }, () => {}, AD, true, false],
        [
            "blocking turned off later",
            {},
            {},
            (f) => f.changeSettings({ ...ON, disabled: 1 }),
            AD,
            true,
            false,
        ],
        [
            "the suspend key held in the frame",
            {},
            {},
            (f) => f.fire("keydown", event("keydown", [], { shift: true, key: "Shift" })),
            AD,
            true,
            false,
        ],
        [
            "another key held",
            {},
            {},
            (f) => f.fire("keydown", event("keydown", [], { ctrl: true, key: "Control" })),
            AD,
            true,
            true,
        ],
        [
            "the suspend key held in another frame of the tab",
            {},
            {},
            (f) => f.fromWorker({ type: "tab", modifiers: { shift: true }, from: "another frame" }),
            AD,
            true,
            false,
        ],
        [
            "the suspend key held in the tab before this frame began",
            {},
            { modifiers: { shift: true } },
            () => {},
            AD,
            true,
            false,
        ],
        [
            "an allowed popup address",
            {},
            { settings: { ...ON, allowed: ["ads.example"] } },
            () => {},
            AD,
            true,
            false,
        ],
        [
            "an allowed frame",
            { url: "http://frames.example/ad" },
            { settings: { ...ON, allowed: ["frames.example"] } },
            () => {},
            AD,
            true,
            false,
        ],
        [
            "a frame on an allowed page of another origin",
            { url: "http://frames.example/ad", top: PAGE },
            { settings: { ...ON, allowed: ["news.example/"] } },
            () => {},
            AD,
            true,
            false,
        ],
        [
            "the page's new address, told by the worker",
            { url: "http://frames.example/ad", top: PAGE },
            { settings: { ...ON, allowed: ["news.example/kept"] } },
            (f) => f.fromWorker({ type: "tab", page: "http://news.example/kept" }),
            AD,
            true,
            false,
        ],
        ["an open that cannot be stopped is only marked", {}, {}, () => {}, AD, false, false],
        [
            "an allowed frame window the page opened from",
            { opener: "http://news.example/allowed/frame" },
            { settings: { ...ON, allowed: ["news.example/allowed/"] } },
            () => {},
            AD,
            true,
            false,
        ],
        [
            "a frame window the page opened from, not allowed",
            { opener: "http://news.example/other/frame" },
            { settings: { ...ON, allowed: ["news.example/allowed/"] } },
            () => {},
            AD,
            true,
            true,
        ],
        [
            "a script's open of the link a user just clicked",
            {},
            {},
            (f) => {
                const link = new HTMLAnchorElement(AD, { text: "share" });
                userClick(f, link, link);
            },
            AD,
            true,
            false,
        ],
    ];
    for (const [name, options, readiness, prepare, url, refusable, expected] of cases) {
        test(name, async () => {
            const f = frame(options);
            f.offer();
            await f.ready(readiness);
            prepare(f);
            assert.equal(f.ask(url, refusable, options.opener), expected);
            const refusedUrls = f.told("refused").map((m) => m.url);
            if (expected) assert.deepEqual(refusedUrls, [new URL(url, options.url ?? PAGE).href]);
            else assert.deepEqual(refusedUrls, []);
        });
    }

    test("a script the extension left behind at its reload refuses nothing and is not covered", async () => {
        const f = frame();
        f.offer();
        await f.ready();
        assert.equal(f.covered(), true);
        f.orphan();
        assert.equal(f.covered(), false);
        assert.equal(f.ask(AD), false);
        assert.deepEqual(f.told("refused"), []);
    });

    test("only the first offer of a node is taken", async () => {
        const f = frame();
        const first = f.offer();
        const second = f.offer();
        assert.deepEqual([first.taken, second.taken], [true, false]);
        assert.equal(second.channel.listener, null);
        await f.ready();
        assert.equal(f.ask(AD), true);
    });
});

describe("the panel's allow once, in the frame", () => {
    const allowance = (site = "news.example", until = Date.now() + 60000) => ({ page: PAGE, site, until });
    const told = (once) => (f) => f.fromWorker({ type: "tab", once });
    // [name, frame options, ready options, prepare(f), refused: the first open, the second]
    const cases = [
        ["told by the worker: the next open goes ahead, once", {}, {}, told(allowance()), [false, true]],
        ["had with the worker's answer to the greeting", {}, { once: allowance() }, () => {}, [false, true]],
        [
            "a frame of another site of the page",
            { url: "http://frames.example/ad", top: PAGE },
            {},
            told(allowance()),
            [true, true],
        ],
        [
            "another frame of the allowed site",
            { url: "http://login.news.example/button", top: PAGE },
            {},
            told(allowance()),
            [false, true],
        ],
        [
            "ended by the worker",
            {},
            {},
            (f) => {
                told(allowance())(f);
                told(null)(f);
            },
            [true, true],
        ],
        ["run out", {}, { once: allowance("news.example", Date.now() - 1) }, () => {}, [true, true]],
        ["the worker's word since the greeting", {}, { once: allowance() }, told(null), [true, true]],
    ];
    for (const [name, options, readiness, prepare, expected] of cases) {
        test(name, async () => {
            const f = frame(options);
            f.offer();
            await f.ready(readiness);
            prepare(f);
            assert.deepEqual([f.ask(AD), f.ask(AD)], expected);
            // An open let through is marked, so that the worker decides on its window at once.
            assert.equal(marks(f).length, expected.filter((refused) => !refused).length);
        });
    }

    test("a greeting answered after the worker's word does not bring an ended allowance back", async () => {
        const f = frame();
        f.offer();
        told(null)(f);
        await f.ready({ once: allowance() });
        assert.equal(f.ask(AD), true);
    });
});

describe("tab-unders, in the top frame", () => {
    const STORY = "http://news.example/story";
    const anywhere = () => new Element("p", { text: "somewhere" });
    const refused = (f) => f.told("refused").map((m) => m.url);

    async function ready(settings = ON) {
        const f = frame({ navigation: true });
        f.offer();
        await f.ready({ settings });
        return f;
    }

    test("a same-tab link made into a new tab: no tab, the redirect refused and reported, the tab follows the link", async () => {
        const f = await ready();
        const link = new HTMLAnchorElement(STORY, { text: "a story" });
        userClick(f, link, link);
        assert.equal(f.ask(STORY), true, "the new tab refused");
        assert.deepEqual(refused(f), [], "the user's link is no popup");
        assert.equal(f.navigate(AD), true);
        assert.deepEqual(refused(f), [AD]);
        f.runTimers();
        assert.deepEqual(f.assigned, [STORY]);
        assert.equal(f.navigate(STORY), false, "the tab's way to the link");
    });

    test("with no redirect, the tab follows the link after the wait; a page that sends it there itself is left to it", async () => {
        const f = await ready();
        const link = new HTMLAnchorElement(STORY, { text: "a story" });
        userClick(f, link, link);
        assert.equal(f.ask(STORY), true);
        assert.deepEqual(f.assigned, []);
        f.runTimers();
        assert.deepEqual(f.assigned, [STORY]);

        const g = await ready();
        userClick(g, link, link);
        assert.equal(g.ask(STORY), true);
        assert.equal(g.navigate(STORY, { userInitiated: true }), false);
        g.runTimers();
        assert.deepEqual([g.assigned, refused(g)], [[], []]);
    });

    test("a new-tab link keeps its tab: only the redirect behind it is refused", async () => {
        const f = await ready();
        const link = new HTMLAnchorElement(STORY, { text: "a story", attributes: { target: "_blank" } });
        userClick(f, link, link);
        assert.equal(f.ask(STORY), false);
        assert.equal(f.navigate(AD), true);
        f.runTimers();
        assert.deepEqual([refused(f), f.assigned], [[AD], []]);
    });

    test("a copy of the page: refused, its report replaced by the redirect's; without a redirect, its own", async () => {
        const f = await ready();
        userClick(f, anywhere(), anywhere());
        assert.equal(f.ask(PAGE), true);
        assert.deepEqual(refused(f), []);
        assert.equal(f.navigate(AD), true);
        f.runTimers();
        assert.deepEqual(refused(f), [AD]);

        const g = await ready();
        userClick(g, anywhere(), anywhere());
        assert.equal(g.ask(PAGE), true);
        g.runTimers();
        assert.deepEqual(refused(g), [PAGE]);
    });

    test("no window, a window long ago, the page's own site, the user's own navigation: the tab goes", async () => {
        const f = await ready();
        userClick(f, anywhere(), anywhere());
        assert.equal(f.navigate(AD), false, "a Pay button");
        const link = new HTMLAnchorElement(STORY, { text: "a story", attributes: { target: "_blank" } });
        userClick(f, link, link);
        assert.equal(f.navigate("http://www.news.example/home"), false, "the page's own site");
        assert.equal(f.navigate(AD, { userInitiated: true }), false, "the user's own");
        assert.equal(f.navigate(`${PAGE}#more`, { sameDocument: true }), false, "within the document");
        assert.deepEqual(refused(f), []);
    });

    // [name, settings, prepare(f)]: what keeps a tab-under as it keeps a popup.
    const kept = [
        ["blocking off", { ...ON, disabled: 1 }, () => {}],
        [
            "the suspend key held",
            ON,
            (f) => f.fire("keydown", event("keydown", [], { shift: true, key: "Shift" })),
        ],
        ["an allowed destination", { ...ON, allowed: ["ads.example"] }, () => {}],
        ["an allowed window", { ...ON, allowed: ["news.example/story"] }, () => {}],
        ["an allowed page", { ...ON, allowed: ["news.example/article"] }, () => {}],
    ];
    for (const [name, settings, prepare] of kept) {
        test(`${name} keeps it`, async () => {
            const f = await ready(settings);
            const link = new HTMLAnchorElement(STORY, { text: "a story", attributes: { target: "_blank" } });
            userClick(f, link, link);
            prepare(f);
            assert.equal(f.navigate(AD), false);
            assert.deepEqual(refused(f), []);
        });
    }

    test("nothing is refused before the frame can decide", () => {
        const f = frame({ navigation: true });
        f.offer();
        const link = new HTMLAnchorElement(STORY, { text: "a story", attributes: { target: "_blank" } });
        userClick(f, link, link);
        assert.equal(f.navigate(AD), false);
    });
});
