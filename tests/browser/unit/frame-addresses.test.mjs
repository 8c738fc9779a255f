import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { FrameAddresses, MAX_FRAMES_PER_TAB } from "../../../browser/extension/frame-addresses.js";

const commit = (frames, tabId, frameId, url = `http://t${tabId}.example/${frameId}`) =>
    frames.committed({ tabId, frameId, url });

describe("the frames' addresses", () => {
    test("a page that makes and removes thousands of frames keeps a bounded map, its top frame and newest frames", () => {
        const frames = new FrameAddresses();
        commit(frames, 1, 0, "http://page.example/");
        for (let frameId = 1; frameId <= 6000; frameId += 1) commit(frames, 1, frameId);
        assert.equal(frames.size, MAX_FRAMES_PER_TAB);
        assert.equal(frames.get(1, 0), "http://page.example/");
        assert.equal(frames.get(1, 6000), "http://t1.example/6000");
        assert.equal(
            frames.get(1, 6000 - MAX_FRAMES_PER_TAB + 2),
            `http://t1.example/${6000 - MAX_FRAMES_PER_TAB + 2}`,
        );
        // Not kept: the worker asks the browser.
        assert.equal(frames.get(1, 1), undefined);
    });

    test("a frame that commits again counts as new, and is kept before older ones", () => {
        const frames = new FrameAddresses();
        for (let frameId = 0; frameId < MAX_FRAMES_PER_TAB; frameId += 1) commit(frames, 1, frameId);
        commit(frames, 1, 1, "http://again.example/");
        commit(frames, 1, 1000);
        assert.equal(frames.get(1, 1), "http://again.example/");
        assert.equal(frames.get(1, 2), undefined);
        assert.equal(frames.size, MAX_FRAMES_PER_TAB);
    });

    // [what happens, then the frames of tab 1 and tab 2 that are still known]
    const cases = [
        ["a new page in the tab", (f) => commit(f, 1, 0, "http://next.example/"), [0], [0, 3]],
        [
            "the same page under a new address",
            (f) => f.moved({ tabId: 1, frameId: 0, url: "http://page.example/#b" }),
            [0, 1, 2],
            [0, 3],
        ],
        ["the tab closed", (f) => f.tabClosed(1), [], [0, 3]],
        ["another tab closed", (f) => f.tabClosed(2), [0, 1, 2], []],
    ];
    for (const [what, change, keptOfTab1, keptOfTab2] of cases) {
        test(`${what}: the frames that stay`, () => {
            const frames = new FrameAddresses();
            for (const frameId of [0, 1, 2]) commit(frames, 1, frameId);
            for (const frameId of [0, 3]) commit(frames, 2, frameId);
            change(frames);
            const known = (tabId) =>
                [0, 1, 2, 3].filter((frameId) => frames.get(tabId, frameId) !== undefined);
            assert.deepEqual(known(1), keptOfTab1);
            assert.deepEqual(known(2), keptOfTab2);
            assert.equal(frames.size, keptOfTab1.length + keptOfTab2.length);
        });
    }
});
