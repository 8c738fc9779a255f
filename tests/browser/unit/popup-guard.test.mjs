import assert from "node:assert/strict";
import { describe, test } from "node:test";

import "../../../browser/extension/evidence.js";
import {
    FRESH_OPEN_MS,
    LATE_EVIDENCE_MS,
    MAX_WAITING_REFUSALS,
    PopupGuard,
} from "../../../browser/extension/popup-guard.js";

const { EvidenceBook } = globalThis.velmoraEvidence;

const OPENER = "http://news.example/article";
const FRAME = "http://ads.example/frame";
const ON = { disabled: 0, hotkeyIndex: 0, allowed: [] };

// The browser's side of the guard, recorded; each frame look-up may be held back to finish
// out of order.
function world({ settings = ON, frames = { 0: OPENER, 3: FRAME }, gone = [] } = {}) {
    const w = {
        book: new EvidenceBook(),
        clock: 0,
        removed: [],
        reports: [],
        records: [],
        sleeps: [],
        held: new Map(),
        hold(frameId) {
            let release;
            const promise = new Promise((resolve) => {
                release = resolve;
            });
            w.held.set(frameId, { promise, release });
        },
    };
    w.guard = new PopupGuard({
        book: w.book,
        settings: async () => settings,
        frameAddress: async (_tabId, frameId) => {
            const h = w.held.get(frameId);
            if (h) await h.promise;
            return frames[frameId] ?? "";
        },
        removeTab: async (tabId) => {
            if (gone.includes(tabId)) throw new Error(`No tab with id: ${tabId}`);
            w.removed.push(tabId);
        },
        report: (popup) => {
            w.reports.push(popup.url);
            w.records.push(popup);
        },
        sleep: async (ms) => {
            w.sleeps.push(ms);
            w.clock += ms;
        },
        now: () => w.clock,
    });
    return w;
}

const target = (tabId, url, extra = {}) => ({
    sourceTabId: 1,
    sourceFrameId: 0,
    tabId,
    url,
    timeStamp: 5000,
    ...extra,
});
const refusal = (url, extra = {}) => ({ sourceTabId: 1, sourceFrameId: 0, url, time: 6000, ...extra });

describe("popup guard", () => {
    // [name, prepare(w), details, options, expected { reason, removed, reports, waited }]
    const cases = [
        [
            "a scripted popup is closed at once and reported",
            (w) => w.book.noteScripted(1, "http://pop.example/", 0),
            target(10, "http://pop.example/"),
            {},
            { reason: "popup", removed: [10], reports: ["http://pop.example/"], waited: false },
        ],
        [
            "a popup with no evidence waits for a late click, then is closed",
            () => {},
            target(10, "http://pop.example/"),
            {},
            { reason: "popup", removed: [10], reports: ["http://pop.example/"], waited: true },
        ],
        [
            "a user's link click keeps its tab",
            (w) => w.book.noteLink(1, "click", "http://a.example/", 0),
            target(10, "http://a.example/"),
            {},
            { reason: "user-link", removed: [], reports: [], waited: false },
        ],
        [
            "an about:blank popup is reported as the opening page",
            (w) => w.book.noteScripted(1, "about:blank", 0),
            target(10, "about:blank"),
            {},
            { reason: "popup", removed: [10], reports: [OPENER], waited: false },
        ],
        [
            "an about:blank popup from a frame is reported as that frame",
            (w) => w.book.noteScripted(1, "about:blank", 0),
            target(10, "about:blank", { sourceFrameId: 3 }),
            {},
            { reason: "popup", removed: [10], reports: [FRAME], waited: false },
        ],
        [
            "the page above an opening frame can be allowed",
            (w) => w.book.noteScripted(1, "http://pop.example/", 0),
            target(10, "http://pop.example/", { sourceFrameId: 3 }),
            { settings: { ...ON, allowed: ["news.example"] } },
            { reason: "allowed", removed: [], reports: [], waited: false },
        ],
        [
            "blocking off keeps the popup",
            (w) => w.book.noteScripted(1, "http://pop.example/", 0),
            target(10, "http://pop.example/"),
            { settings: { ...ON, disabled: 1 } },
            { reason: "disabled", removed: [], reports: [], waited: false },
        ],
        [
            "the suspend key held in the page keeps the popup",
            (w) => {
                w.book.noteScripted(1, "http://pop.example/", 0);
                w.book.noteModifiers(1, { ctrl: true });
            },
            target(10, "http://pop.example/"),
            {},
            { reason: "suspend-key", removed: [], reports: [], waited: false },
        ],
        [
            "a window gone before the close is not reported",
            (w) => w.book.noteScripted(1, "http://pop.example/", 0),
            target(10, "http://pop.example/"),
            { gone: [10] },
            { reason: "gone", removed: [], reports: [], waited: false },
        ],
        [
            "a window without a source page is not touched",
            () => {},
            { sourceTabId: -1, tabId: 10, url: "http://pop.example/" },
            {},
            { reason: "no-source", removed: [], reports: [], waited: false },
        ],
    ];
    for (const [name, prepare, details, options, expected] of cases) {
        test(name, async () => {
            const w = world(options);
            prepare(w);
            const reason = await w.guard.onNavigationTarget(details);
            assert.deepEqual(
                { reason, removed: w.removed, reports: w.reports, waited: w.sleeps.length > 0 },
                expected,
            );
            if (expected.waited) assert.deepEqual(w.sleeps, [LATE_EVIDENCE_MS]);
        });
    }

    test("a click's message that arrives during the wait keeps the tab", async () => {
        const w = world();
        // The message lands while the guard waits.
        const original = w.book.classify.bind(w.book);
        let calls = 0;
        w.book.classify = (...args) => {
            calls += 1;
            if (calls === 2) w.book.noteLink(1, "click", "http://a.example/", w.clock);
            return original(...args);
        };
        assert.equal(await w.guard.onNavigationTarget(target(10, "http://a.example/")), "user-link");
        assert.deepEqual(w.removed, []);
    });

    test("reports leave in the order the windows were announced", async () => {
        const w = world();
        for (const n of [1, 2, 3]) w.book.noteScripted(1, `http://pop.example/${n}`, 0);
        // The first window's frame look-up is the slowest.
        w.hold(3);
        const first = w.guard.onNavigationTarget(target(10, "http://pop.example/1", { sourceFrameId: 3 }));
        const others = [2, 3].map((n) =>
            w.guard.onNavigationTarget(target(10 + n, `http://pop.example/${n}`)),
        );
        await Promise.all(others);
        assert.deepEqual(w.removed, [12, 13]);
        assert.deepEqual(w.reports, []);
        w.held.get(3).release();
        await first;
        assert.deepEqual(w.reports, ["http://pop.example/1", "http://pop.example/2", "http://pop.example/3"]);
    });

    test("a window kept open does not hold back the reports after it", async () => {
        const w = world();
        w.book.noteLink(1, "click", "http://a.example/", 0);
        w.book.noteScripted(1, "http://pop.example/", 0);
        await w.guard.onNavigationTarget(target(10, "http://a.example/"));
        await w.guard.onNavigationTarget(target(11, "http://pop.example/"));
        assert.deepEqual(w.reports, ["http://pop.example/"]);
    });

    test("a report names the popup's source tab and frame, its time, how it was stopped and whether the page wrote it", async () => {
        const w = world();
        w.book.noteScripted(1, "about:blank", 0);
        await w.guard.onNavigationTarget(target(10, "about:blank", { sourceFrameId: 3 }));
        await w.guard.onRefused(refusal("http://pop.example/"));
        await w.guard.onRefused(refusal("http://pop.example/", { sourceFrameId: 9 }));
        assert.deepEqual(w.records, [
            { tabId: 1, frameId: 3, url: FRAME, time: 5000, refused: false, blank: true, opener: FRAME },
            {
                tabId: 1,
                frameId: 0,
                url: "http://pop.example/",
                time: 6000,
                refused: true,
                blank: false,
                opener: OPENER,
            },
            // A frame the worker knows no address of has no opener of its own: not the page's.
            {
                tabId: 1,
                frameId: 9,
                url: "http://pop.example/",
                time: 6000,
                refused: true,
                blank: false,
                opener: "",
            },
        ]);
    });
});

describe("the panel's allow once", () => {
    // A guard whose allowance keeps the next window its check accepts, and records each ask.
    function allowing(options, accept = () => true) {
        const w = world(options);
        w.asked = [];
        w.left = 1;
        w.guard = new PopupGuard({
            book: w.book,
            settings: async () => options?.settings ?? ON,
            frameAddress: async (_tabId, frameId) => ({ 0: OPENER, 3: FRAME })[frameId] ?? "",
            removeTab: async (tabId) => {
                w.removed.push(tabId);
            },
            report: (popup) => w.reports.push(popup.url),
            sleep: async () => {},
            now: () => 0,
            keepOnce: async (popup) => {
                w.asked.push(popup);
                if (w.left === 0 || !accept(popup)) return false;
                w.left -= 1;
                return true;
            },
        });
        return w;
    }

    test("it keeps the window the decision would close, unreported, and is asked with the opening frame", async () => {
        const w = allowing();
        w.book.noteScripted(1, "http://pop.example/1", 0);
        w.book.noteScripted(1, "http://pop.example/2", 0);
        const reasons = [
            await w.guard.onNavigationTarget(target(10, "http://pop.example/1", { sourceFrameId: 3 })),
            await w.guard.onNavigationTarget(target(11, "http://pop.example/2")),
        ];
        assert.deepEqual(reasons, ["allowed-once", "popup"]);
        assert.deepEqual(w.removed, [11]);
        assert.deepEqual(w.reports, ["http://pop.example/2"]);
        assert.deepEqual(w.asked, [
            { tabId: 1, frame: FRAME },
            { tabId: 1, frame: OPENER },
        ]);
    });

    test("a frame of unknown address is asked about as such, never as the page", async () => {
        const w = allowing(undefined, (popup) => popup.frame === OPENER);
        w.book.noteScripted(1, "http://pop.example/", 0);
        assert.equal(
            await w.guard.onNavigationTarget(target(10, "http://pop.example/", { sourceFrameId: 9 })),
            "popup",
        );
        assert.deepEqual(w.asked, [{ tabId: 1, frame: "" }]);
    });

    // Windows that stay open anyway do not use it up.
    const kept = [
        ["a user's link", (w) => w.book.noteLink(1, "click", "http://a.example/", 0), {}, "user-link"],
        ["blocking off", () => {}, { settings: { ...ON, disabled: 1 } }, "disabled"],
        ["an allowed address", () => {}, { settings: { ...ON, allowed: ["a.example"] } }, "allowed"],
    ];
    for (const [name, prepare, options, reason] of kept) {
        test(`${name} does not use it up`, async () => {
            const w = allowing(options);
            prepare(w);
            assert.equal(await w.guard.onNavigationTarget(target(10, "http://a.example/")), reason);
            assert.deepEqual([w.asked, w.left], [[], 1]);
        });
    }

    test("an open refused in the page does not ask for it", async () => {
        const w = allowing();
        await w.guard.onRefused(refusal("http://pop.example/"));
        assert.deepEqual([w.asked, w.reports], [[], ["http://pop.example/"]]);
    });
});

describe("opens refused in the page", () => {
    // [name, refusal, expected report]
    const cases = [
        ["reported as its own address", refusal("http://pop.example/"), "http://pop.example/"],
        ["an about:blank open is reported as the opening page", refusal("about:blank"), OPENER],
        [
            "an about:blank open from a frame is reported as that frame",
            refusal("about:blank", { sourceFrameId: 3 }),
            FRAME,
        ],
        [
            "an about:blank open from an unknown frame is reported as the page",
            refusal("about:blank", { sourceFrameId: 9 }),
            OPENER,
        ],
    ];
    for (const [name, details, expected] of cases) {
        test(name, async () => {
            const w = world();
            assert.equal(await w.guard.onRefused(details), "refused");
            assert.deepEqual(
                { removed: w.removed, reports: w.reports },
                { removed: [], reports: [expected] },
            );
        });
    }

    test("a refusal waits behind a closed popup whose checks are still running", async () => {
        const w = world();
        w.book.noteScripted(1, "http://pop.example/1", 0);
        w.hold(3);
        const closed = w.guard.onNavigationTarget(target(10, "http://pop.example/1", { sourceFrameId: 3 }));
        await w.guard.onRefused(refusal("http://pop.example/2"));
        assert.deepEqual(w.reports, []);
        w.held.get(3).release();
        await closed;
        assert.deepEqual(w.reports, ["http://pop.example/1", "http://pop.example/2"]);
    });
});

describe("one window told of twice, and a tab judged as the browser creates it", () => {
    test("a window the navigation-target event and the start's look both name is judged and reported once", async () => {
        const w = world();
        const [first, second] = await Promise.all([
            w.guard.onNavigationTarget(target(10, "http://pop.example/")),
            w.guard.onNavigationTarget(target(10, "http://pop.example/")),
        ]);
        assert.deepEqual([first, second], ["popup", "judged"]);
        assert.deepEqual(
            { removed: w.removed, reports: w.reports },
            { removed: [10], reports: ["http://pop.example/"] },
        );
    });

    // [name, prepare(w), url, expected { judged, removed, reports, after }] where `after` is
    // the later navigation-target event's verdict on the same tab.
    const cases = [
        [
            "a marked open is closed at its creation, reported once, from its frame",
            (w) => w.book.noteScripted(1, "http://pop.example/", 0, 3),
            "http://pop.example/",
            { judged: true, removed: [10], reports: ["http://pop.example/"], frames: [3], after: "judged" },
        ],
        [
            "a user's link is left alone for good",
            (w) => w.book.noteLink(1, "click", "http://a.example/", 0),
            "http://a.example/",
            { judged: true, removed: [], reports: [], frames: [], after: "judged" },
        ],
        [
            "no evidence yet: left to the navigation-target event, which closes it",
            () => {},
            "http://pop.example/",
            { judged: false, removed: [10], reports: ["http://pop.example/"], frames: [0], after: "popup" },
        ],
        [
            "no address yet: the page's scripted open of a moment ago is closed at once",
            (w) => {
                w.book.noteScripted(1, "http://pop.example/", 0, 3);
                w.clock = FRESH_OPEN_MS;
            },
            "",
            { judged: true, removed: [10], reports: ["http://pop.example/"], frames: [3], after: "judged" },
        ],
        [
            "no address yet and a user's press in the tab: left to the navigation-target event",
            (w) => {
                w.book.noteLink(1, "press", "http://a.example/", 0);
                w.book.noteScripted(1, "http://pop.example/", 0);
            },
            "",
            { judged: false, removed: [10], reports: ["http://pop.example/"], frames: [0], after: "popup" },
        ],
        [
            "no address yet and the swapped press withdrawn: closed at once",
            (w) => {
                w.book.noteLink(1, "press", "http://a.example/", 0);
                w.book.noteScripted(1, "http://pop.example/", 0);
                w.book.withdrawLink(1, "http://a.example/");
            },
            "",
            { judged: true, removed: [10], reports: ["http://pop.example/"], frames: [0], after: "judged" },
        ],
        [
            "no address yet and a scripted open long past (a tab of the browser's own): not touched here",
            (w) => {
                w.book.noteScripted(1, "http://pop.example/", 0);
                w.clock = FRESH_OPEN_MS + 1;
            },
            "",
            { judged: false, removed: [10], reports: ["http://pop.example/"], frames: [0], after: "popup" },
        ],
        [
            "no address and no evidence: not touched here",
            () => {},
            "",
            { judged: false, removed: [10], reports: ["http://pop.example/"], frames: [0], after: "popup" },
        ],
    ];
    for (const [name, prepare, url, expected] of cases) {
        test(name, async () => {
            const w = world();
            prepare(w);
            const judged = await w.guard.onOpenedTab({ sourceTabId: 1, tabId: 10, url });
            const after = await w.guard.onNavigationTarget(target(10, "http://pop.example/"));
            assert.deepEqual(
                {
                    judged,
                    removed: w.removed,
                    reports: w.reports,
                    frames: w.records.map((r) => r.frameId),
                    after,
                },
                expected,
            );
        });
    }
});

describe("a page that refuses faster than the reports leave", () => {
    test("the refusals waiting are bounded, the rest dropped and said so once, the kept ones reported in order", async () => {
        const logs = [];
        const w = world();
        const guard = new PopupGuard({
            book: w.book,
            settings: async () => ON,
            frameAddress: async (_tabId, frameId) => {
                const h = w.held.get(frameId);
                if (h) await h.promise;
                return frameId === 3 ? FRAME : OPENER;
            },
            removeTab: async () => {},
            report: (popup) => w.reports.push(popup.url),
            sleep: async () => {},
            now: () => 0,
            log: (text) => logs.push(text),
        });
        w.book.noteScripted(1, "http://pop.example/first", 0);
        w.hold(3);
        // A closed popup whose checks are still running holds every refusal behind it.
        const first = guard.onNavigationTarget(target(10, "http://pop.example/first", { sourceFrameId: 3 }));
        const refusals = Array.from({ length: MAX_WAITING_REFUSALS + 5 }, (_, n) =>
            guard.onRefused(refusal(`http://pop.example/${n}`, { sourceFrameId: 3 })),
        );
        await Promise.resolve();
        const answers = await Promise.all(refusals.slice(MAX_WAITING_REFUSALS));
        assert.deepEqual(answers, Array(5).fill("dropped"));
        assert.deepEqual(logs, []);
        w.held.get(3).release();
        await first;
        await Promise.all(refusals);
        assert.equal(w.reports.length, MAX_WAITING_REFUSALS + 1);
        assert.equal(w.reports[1], "http://pop.example/0");
        assert.equal(w.reports.at(-1), `http://pop.example/${MAX_WAITING_REFUSALS - 1}`);
        assert.deepEqual(logs, [
            `5 refused popups not reported: more than ${MAX_WAITING_REFUSALS} were waiting`,
        ]);
        // Once the wait is over, refusals are taken again.
        assert.equal(await guard.onRefused(refusal("http://pop.example/after")), "refused");
        assert.equal(w.reports.at(-1), "http://pop.example/after");
    });
});
