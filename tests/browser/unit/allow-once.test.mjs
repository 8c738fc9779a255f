import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { ALLOW_ONCE_KEY, ALLOW_ONCE_MS, AllowOnce } from "../../../browser/extension/allow-once.js";

const PAGE = "https://shop.example/checkout";

// The session storage as a map whose calls yield first, a clock the test moves, and what the
// tabs' frames were told.
function world({ stored, now = 1_000_000 } = {}) {
    const w = { data: new Map(), told: [], clock: now };
    if (stored) w.data.set(ALLOW_ONCE_KEY, structuredClone(stored));
    const tick = () => new Promise((resolve) => setImmediate(resolve));
    w.store = {
        async get(key) {
            await tick();
            return w.data.has(key) ? { [key]: structuredClone(w.data.get(key)) } : {};
        },
        async set(items) {
            await tick();
            for (const [key, value] of Object.entries(items)) w.data.set(key, structuredClone(value));
        },
    };
    w.make = () =>
        new AllowOnce({
            store: w.store,
            now: () => w.clock,
            tell: (tabId, allowance) => w.told.push([tabId, allowance?.site ?? null]),
        });
    w.once = w.make();
    w.grant = (tabId = 1, site = "shop.example") =>
        w.once.grant({ tabId, page: PAGE, site, epoch: w.once.epoch(tabId) });
    return w;
}

describe("allow once: whose popup it keeps", () => {
    // [name, the popup's tab, its opening frame's address, kept]
    const cases = [
        ["the page's own frame", 1, "https://shop.example/checkout", true],
        ["another frame of the same site", 1, "https://login.shop.example/button", true],
        ["a frame of another site", 1, "https://ads.example/frame", false],
        ["another tab, same site", 2, "https://shop.example/checkout", false],
        ["a frame whose address is unknown", 1, "", false],
        ["a frame the page wrote itself", 1, "about:blank", false],
        ["a site whose name only ends the same", 1, "https://badshop.example/", false],
    ];
    for (const [name, tabId, frame, kept] of cases) {
        test(name, async () => {
            const w = world();
            await w.grant(1, "shop.example");
            assert.equal(await w.once.take({ tabId, frame }), kept);
            // What was not kept leaves the allowance for the popup it is meant for.
            if (!kept) assert.equal(await w.once.take({ tabId: 1, frame: PAGE }), true);
        });
    }

    test("it keeps one popup: the next one is closed again", async () => {
        const w = world();
        await w.grant();
        assert.deepEqual(
            [await w.once.take({ tabId: 1, frame: PAGE }), await w.once.take({ tabId: 1, frame: PAGE })],
            [true, false],
        );
        assert.equal(await w.once.current(1), null);
    });

    test("a grant without a site, or for no tab, gives nothing", async () => {
        const w = world();
        assert.equal(await w.once.grant({ tabId: 1, page: PAGE, site: "", epoch: 0 }), null);
        assert.equal(await w.once.grant({ tabId: "1", page: PAGE, site: "shop.example", epoch: 0 }), null);
        assert.equal(await w.once.take({ tabId: 1, frame: PAGE }), false);
    });

    test("a new grant replaces the tab's earlier one", async () => {
        const w = world();
        await w.grant(1, "shop.example");
        await w.grant(1, "pay.example");
        assert.equal(await w.once.take({ tabId: 1, frame: PAGE }), false);
        assert.equal(await w.once.take({ tabId: 1, frame: "https://pay.example/x" }), true);
    });
});

describe("allow once: how it ends", () => {
    test("it lasts ALLOW_ONCE_MS from the grant, not a moment longer", async () => {
        for (const [after, kept] of [
            [ALLOW_ONCE_MS - 1, true],
            [ALLOW_ONCE_MS, false],
        ]) {
            const w = world();
            await w.grant();
            w.clock += after;
            assert.equal(await w.once.take({ tabId: 1, frame: PAGE }), kept, `after ${after} ms`);
        }
    });

    test("the tab's next page ends it, and the tab's other allowances are not touched", async () => {
        const w = world();
        await w.grant(1);
        await w.grant(2);
        await w.once.pageChanged(1);
        assert.equal(await w.once.take({ tabId: 1, frame: PAGE }), false);
        assert.equal(await w.once.take({ tabId: 2, frame: PAGE }), true);
    });

    test("a grant begun on a page that has changed since lands nowhere", async () => {
        const w = world();
        const epoch = w.once.epoch(1);
        w.once.pageChanged(1);
        assert.equal(await w.once.grant({ tabId: 1, page: PAGE, site: "shop.example", epoch }), null);
        assert.equal(await w.once.take({ tabId: 1, frame: PAGE }), false);
        // The new page's own grant counts.
        assert.notEqual(await w.grant(1), null);
    });

    test("a closed tab ends it", async () => {
        const w = world();
        await w.grant(1);
        await w.once.tabClosed(1);
        assert.equal(await w.once.take({ tabId: 1, frame: PAGE }), false);
    });

    test("the tab's frames are told of each grant and of each end", async () => {
        const w = world();
        await w.grant(1);
        await w.once.take({ tabId: 1, frame: PAGE });
        await w.grant(1);
        await w.once.pageChanged(1);
        await w.grant(2);
        w.clock += ALLOW_ONCE_MS;
        assert.equal(await w.once.current(2), null);
        // Nothing to end: nothing told.
        await w.once.tabClosed(3);
        assert.deepEqual(w.told, [
            [1, "shop.example"],
            [1, null],
            [1, "shop.example"],
            [1, null],
            [2, "shop.example"],
            [2, null],
        ]);
    });
});

describe("allow once: kept in the session storage", () => {
    test("a worker that slept after the grant still has it, and its use is kept too", async () => {
        const w = world();
        await w.grant(1);
        await w.once.settled();
        const woken = w.make();
        assert.equal((await woken.current(1))?.site, "shop.example");
        assert.equal(await woken.take({ tabId: 1, frame: PAGE }), true);
        await woken.settled();
        assert.equal(await w.make().take({ tabId: 1, frame: PAGE }), false);
    });

    test("a stored allowance that has run out, or is damaged, is none", async () => {
        const now = 5_000_000;
        const w = world({
            now,
            stored: {
                1: { page: PAGE, site: "shop.example", until: now },
                2: { page: PAGE, site: "", until: now + 1000 },
                3: "shop.example",
                4: { page: PAGE, site: "shop.example", until: now + 1000 },
            },
        });
        const kept = [];
        for (const tabId of [1, 2, 3, 4]) kept.push(await w.once.take({ tabId, frame: PAGE }));
        assert.deepEqual(kept, [false, false, false, true]);
    });

    test("a navigation heard before the store answered still ends the stored allowance", async () => {
        const w = world({ stored: { 1: { page: PAGE, site: "shop.example", until: 2_000_000 } } });
        w.once.pageChanged(1);
        assert.equal(await w.once.take({ tabId: 1, frame: PAGE }), false);
        await w.once.settled();
        assert.deepEqual(w.data.get(ALLOW_ONCE_KEY), {});
    });
});
