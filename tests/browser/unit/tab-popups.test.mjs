import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
    badgeText,
    MAX_ADDRESS,
    MAX_LISTED,
    recordKey,
    siteOf,
    TabPopups,
} from "../../../browser/extension/tab-popups.js";

const PAGE = "http://news.example/article";

// The session storage as a map whose every call yields first, so that changes made without
// waiting for each other would interleave; and the badge as each tab's last text.
function world({ pages = { 1: PAGE, 2: "http://other.example/" } } = {}) {
    const w = {
        data: new Map(),
        badges: new Map(),
        log: [],
        failSet: false,
    };
    const tick = () => new Promise((resolve) => setImmediate(resolve));
    w.store = {
        async get(key) {
            await tick();
            return w.data.has(key) ? { [key]: structuredClone(w.data.get(key)) } : {};
        },
        async set(items) {
            await tick();
            if (w.failSet) throw new Error("quota exceeded");
            for (const [key, value] of Object.entries(items)) w.data.set(key, structuredClone(value));
        },
        async remove(key) {
            await tick();
            w.data.delete(key);
        },
    };
    w.popups = new TabPopups({
        store: w.store,
        setBadge: async (tabId, text) => {
            w.badges.set(tabId, text);
        },
        pageAddress: async (tabId) => pages[tabId] ?? "",
        log: (text) => w.log.push(text),
    });
    w.record = (tabId) => w.data.get(recordKey(tabId));
    w.urls = (tabId) => w.record(tabId)?.popups.map((p) => p.url);
    return w;
}

const report = (n, extra = {}) => ({
    tabId: 1,
    url: `http://pop.example/${n}`,
    time: 1000 + n,
    blank: false,
    ...extra,
});

describe("a tab's popups", () => {
    test("reports made at once are all counted, in order, with the page they came from", async () => {
        const w = world();
        await Promise.all(
            [
                report(0, { opener: PAGE }),
                report(1, { opener: "http://www.ads.example/frame" }),
                report(2, { blank: true }),
            ].map((r) => w.popups.add(r)),
        );
        // Each with its opening frame's site, "" where the frame had no address.
        assert.deepEqual(w.record(1), {
            page: PAGE,
            count: 3,
            popups: [
                { url: "http://pop.example/0", time: 1000, blank: false, cut: false, site: "news.example" },
                { url: "http://pop.example/1", time: 1001, blank: false, cut: false, site: "ads.example" },
                { url: "http://pop.example/2", time: 1002, blank: true, cut: false, site: "" },
            ],
        });
        assert.equal(w.badges.get(1), "3");
    });

    test("each tab has its own list and badge", async () => {
        const w = world();
        await w.popups.add(report(0));
        await w.popups.add(report(1, { tabId: 2 }));
        await w.popups.add(report(2));
        assert.deepEqual(
            [w.urls(1), w.urls(2)],
            [["http://pop.example/0", "http://pop.example/2"], ["http://pop.example/1"]],
        );
        assert.deepEqual([w.badges.get(1), w.badges.get(2)], ["2", "1"]);
        assert.equal(w.record(2).page, "http://other.example/");
    });

    test("a new page clears the badge and the list; a late report of the page before is not its", async () => {
        const w = world();
        await w.popups.add(report(0));
        await w.popups.add(report(1));
        w.popups.pageChanged(1, 1500);
        // Opened before the new page committed, heard of after.
        await w.popups.add(report(2, { time: 1499 }));
        assert.equal(w.record(1), undefined);
        assert.equal(w.badges.get(1), "");
        await w.popups.add(report(3, { time: 1501 }));
        assert.deepEqual(w.urls(1), ["http://pop.example/3"]);
        assert.equal(w.badges.get(1), "1");
    });

    test("the record read for the panel's allow once comes after the changes asked for before it", async () => {
        const w = world();
        await w.popups.add(report(0, { opener: PAGE }));
        const before = w.popups.record(1);
        w.popups.pageChanged(1, 1500);
        const after = w.popups.record(1);
        assert.deepEqual(
            (await before).popups.map((p) => p.url),
            ["http://pop.example/0"],
        );
        // A grant that raced the new page finds no popup to allow.
        assert.equal(await after, null);
    });

    test("a new page in another tab leaves this one's alone", async () => {
        const w = world();
        await w.popups.add(report(0));
        await w.popups.pageChanged(2, 5000);
        assert.deepEqual(w.urls(1), ["http://pop.example/0"]);
        assert.equal(w.badges.get(1), "1");
    });

    test("a closed tab's list goes", async () => {
        const w = world();
        await w.popups.add(report(0));
        await w.popups.tabClosed(1);
        assert.equal(w.record(1), undefined);
    });

    test("the list keeps the newest; the count goes on", async () => {
        const w = world();
        for (let n = 0; n < MAX_LISTED + 5; n++) w.popups.add(report(n));
        await w.popups.add(report(MAX_LISTED + 5));
        const { count, popups } = w.record(1);
        assert.equal(count, MAX_LISTED + 6);
        assert.equal(popups.length, MAX_LISTED);
        assert.equal(popups[0].url, "http://pop.example/6");
        assert.equal(w.badges.get(1), String(MAX_LISTED + 6));
    });

    test("a very long address is listed cut, and says so", async () => {
        const w = world();
        const long = `data:text/html,${"x".repeat(MAX_ADDRESS * 4)}`;
        await w.popups.add(report(0, { url: long }));
        const [popup] = w.record(1).popups;
        assert.equal(popup.url, long.slice(0, MAX_ADDRESS));
        assert.equal(popup.cut, true);
    });

    test("a store that fails loses nothing: the next write carries the report", async () => {
        const w = world();
        w.failSet = true;
        await w.popups.add(report(0));
        w.failSet = false;
        await w.popups.add(report(1));
        assert.deepEqual(w.urls(1), ["http://pop.example/0", "http://pop.example/1"]);
        assert.equal(w.log.length, 1);
    });

    test("a burst of reports is a few writes of the record, not one each, and none is lost", async () => {
        const w = world();
        let writes = 0;
        const set = w.store.set;
        w.store.set = (items) => {
            writes += 1;
            return set(items);
        };
        const burst = Array.from({ length: 1000 }, (_, n) => w.popups.add(report(n)));
        await Promise.all(burst);
        assert.equal(w.record(1).count, 1000);
        assert.equal(w.urls(1).at(-1), "http://pop.example/999");
        assert.equal(w.badges.get(1), "999+");
        assert.ok(writes <= 3, `${writes} writes`);
    });

    test("a worker that wakes goes on from the stored record, read once", async () => {
        const w = world();
        await w.popups.add(report(0));
        let reads = 0;
        const get = w.store.get;
        w.store.get = (key) => {
            reads += 1;
            return get(key);
        };
        const woken = new TabPopups({
            store: w.store,
            setBadge: async (tabId, text) => w.badges.set(tabId, text),
            pageAddress: async () => PAGE,
        });
        for (let n = 1; n < 5; n++) await woken.add(report(n));
        assert.equal(w.record(1).count, 5);
        assert.equal(reads, 1);
        assert.equal(w.badges.get(1), "5");
    });

    test("a report without a tab (none to count it for) is left out", async () => {
        const w = world();
        await w.popups.add(report(0, { tabId: -1 }));
        assert.equal(w.data.size, 0);
    });
});

describe("the badge's text and the site to allow", () => {
    for (const [count, text] of [
        [0, ""],
        [1, "1"],
        [999, "999"],
        [1000, "999+"],
    ]) {
        test(`${count} popups read "${text}"`, () => assert.equal(badgeText(count), text));
    }
    const sites = [
        ["http://localhost:8080/a?b", "localhost"],
        ["https://WWW.Example.COM/", "www.example.com"],
        ["http://[::1]:80/", "[::1]"],
        ["https://xn--fiqs8s.example/", "xn--fiqs8s.example"],
        ["file:///home/user/a.html", ""],
        ["about:blank", ""],
        ["", ""],
    ];
    for (const [page, site] of sites) {
        test(`the site of ${JSON.stringify(page)} is ${JSON.stringify(site)}`, () =>
            assert.equal(siteOf(page), site));
    }
});
