import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { HOLD_MS, RequestHold } from "../../../browser/extension/request-hold.js";

// A hold whose timers are run by hand.
function held() {
    const timers = new Map();
    let next = 1;
    const hold = new RequestHold({
        timers: {
            set: (ms, fn) => {
                timers.set(next, { ms, fn });
                return next++;
            },
            clear: (handle) => timers.delete(handle),
        },
    });
    return {
        hold,
        timers,
        expire: () => {
            for (const { fn } of [...timers.values()]) fn();
        },
    };
}

describe("a page's new tab sends nothing until it is judged", () => {
    test("a tab nobody held goes on at once", () => {
        assert.equal(held().hold.onRequest({ tabId: 4 }), undefined);
    });

    // [name, what happens after the request came, expected answer]
    const cases = [
        ["blocked: the request is cancelled", (h) => h.hold.judged(7, true), { cancel: true }],
        ["the user's: it goes on", (h) => h.hold.judged(7, false), { cancel: false }],
        ["not judged in time: it goes on", (h) => h.expire(), { cancel: false }],
        ["closed meanwhile: it goes on", (h) => h.hold.forget(7), { cancel: false }],
        [
            "only the first verdict counts",
            (h) => {
                h.hold.judged(7, true);
                h.hold.judged(7, false);
            },
            { cancel: true },
        ],
    ];
    for (const [name, then, expected] of cases) {
        test(name, async () => {
            const h = held();
            h.hold.expect(7);
            assert.deepEqual(
                [...h.timers.values()].map((t) => t.ms),
                [HOLD_MS],
            );
            const answer = h.hold.onRequest({ tabId: 7 });
            then(h);
            assert.deepEqual(await answer, expected);
            assert.equal(h.timers.size, 0);
        });
    }

    test("a blocked tab's later requests are cancelled at once; a released tab is forgotten", () => {
        const h = held();
        h.hold.expect(7);
        h.hold.expect(8);
        h.hold.judged(7, true);
        h.hold.judged(8, false);
        assert.deepEqual(h.hold.onRequest({ tabId: 7 }), { cancel: true });
        assert.equal(h.hold.onRequest({ tabId: 8 }), undefined);
    });
});
