import assert from "node:assert/strict";
import { describe, test } from "node:test";
import vm from "node:vm";

import { COVERED_MARK, EARLY_MS, SWEPT_KEY, TabCover } from "../../../browser/extension/tab-cover.js";

// The browser's tabs and frames: each frame runs the functions the cover sends it in a global
// of its own (which a frame's live content script has marked), on a clock that began when
// its document did.
function browserWith(tabs, { swept = false } = {}) {
    const b = { injected: [], session: swept ? { [SWEPT_KEY]: true } : {} };
    const frameGlobal = (frame) => {
        if (!frame.global) {
            frame.global = vm.createContext({ performance: { timeOrigin: Date.now() - frame.ageMs } });
            if (frame.covered) frame.global[COVERED_MARK] = () => frame.alive !== false;
        }
        return frame.global;
    };
    b.scripting = {
        async executeScript({ target, func, args = [], files, world }) {
            const tab = tabs.find((t) => t.id === target.tabId);
            if (!tab?.frames) throw new Error(`Cannot access contents of the page ${tab?.url}`);
            const frames = tab.frames.filter((f) => target.allFrames || target.frameIds.includes(f.id));
            if (files) {
                b.injected.push({ tabId: tab.id, frameIds: frames.map((f) => f.id), files, world });
                return frames.map((f) => ({ frameId: f.id, result: undefined }));
            }
            return frames.map((f) => ({
                frameId: f.id,
                result: vm.runInContext(`(${func})(...${JSON.stringify(args)})`, frameGlobal(f)),
            }));
        },
    };
    b.tabs = { query: async () => tabs.map(({ frames, ...tab }) => tab) };
    b.store = {
        get: async (key) => (key in b.session ? { [key]: b.session[key] } : {}),
        set: async (values) => Object.assign(b.session, values),
    };
    b.cover = new TabCover({ scripting: b.scripting, tabs: b.tabs, store: b.store });
    return b;
}

// A page's frame: covered (its content scripts run), and how old its document is.
const frame = (id, covered, ageMs = 60000) => ({ id, covered, ageMs });

describe("the tabs that were there before the extension", () => {
    test("the frames without live content scripts get both worlds, the page's first", async () => {
        const b = browserWith([
            {
                id: 1,
                url: "http://news.example/",
                frames: [frame(0, false), frame(5, true), frame(6, false)],
            },
            { id: 2, url: "http://b.example/", frames: [frame(0, true)] },
            { id: 3, url: "http://c.example/", frames: [{ ...frame(0, true), alive: false }] },
            { id: 4, url: "chrome://settings/" },
        ]);
        assert.deepEqual(await b.cover.sweep(), []);
        assert.deepEqual(
            b.injected
                .map(({ tabId, frameIds, files, world }) => [tabId, frameIds, files[0], world])
                .sort((x, y) => x[0] - y[0]),
            [
                [1, [0, 6], "page-world.js", "MAIN"],
                [1, [0, 6], "adapter.js", undefined],
                [3, [0], "page-world.js", "MAIN"],
                [3, [0], "adapter.js", undefined],
            ],
        );
        assert.equal(b.session[SWEPT_KEY], true);
    });

    test("a worker that wakes later in the session does it no more", async () => {
        const b = browserWith([{ id: 1, url: "http://news.example/", frames: [frame(0, false)] }], {
            swept: true,
        });
        assert.deepEqual(await b.cover.sweep(), []);
        assert.deepEqual(b.injected, []);
    });

    test("a young tab a page opened is handed on to be judged; the user's older tabs are not", async () => {
        const b = browserWith([
            { id: 1, url: "http://news.example/", frames: [frame(0, false)] },
            { id: 2, openerTabId: 1, url: "http://ads.example/pop", frames: [frame(0, false, 200)] },
            {
                id: 3,
                openerTabId: 1,
                pendingUrl: "http://ads.example/next",
                url: "",
                frames: [frame(0, false, 50)],
            },
            {
                id: 4,
                openerTabId: 1,
                url: "http://news.example/read",
                frames: [frame(0, true, EARLY_MS + 5000)],
            },
            { id: 5, openerTabId: 99, url: "http://gone.example/", frames: [frame(0, false, 10)] },
            { id: 6, openerTabId: 1, url: "chrome://newtab/" },
        ]);
        assert.deepEqual(await b.cover.sweep(), [
            { tabId: 2, sourceTabId: 1, url: "http://ads.example/pop" },
            { tabId: 3, sourceTabId: 1, url: "http://ads.example/next" },
        ]);
    });
});
