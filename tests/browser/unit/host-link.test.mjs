import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";

import { HostLink } from "../../../browser/extension/host-link.js";

// A clock and timers the test moves by hand, and ports that record what was posted.
class World {
    now = 0;
    timers = [];
    ports = [];
    failConnect = false;
    settings = [];
    replies = [];
    states = [];
    log = [];

    link(options = {}) {
        return new HostLink({
            connect: () => {
                if (this.failConnect) throw new Error("no host");
                const port = new FakePort();
                this.ports.push(port);
                return port;
            },
            onSettings: (m) => this.settings.push(m),
            onReply: (m) => this.replies.push(m),
            onState: (up) => this.states.push(up),
            timers: {
                set: (ms, fn) => {
                    const t = { at: this.now + ms, fn };
                    this.timers.push(t);
                    return t;
                },
                clear: (t) => {
                    this.timers = this.timers.filter((x) => x !== t);
                },
            },
            now: () => this.now,
            log: (text) => this.log.push(text),
            options,
        });
    }

    advance(ms) {
        const end = this.now + ms;
        for (;;) {
            const due = this.timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
            if (!due) break;
            this.timers = this.timers.filter((t) => t !== due);
            this.now = due.at;
            due.fn();
        }
        this.now = end;
    }

    get port() {
        return this.ports.at(-1);
    }
}

class FakePort {
    posted = [];
    messageListeners = [];
    disconnectListeners = [];
    down = false;
    onMessage = { addListener: (fn) => this.messageListeners.push(fn) };
    onDisconnect = { addListener: (fn) => this.disconnectListeners.push(fn) };
    postMessage(message) {
        if (this.down) throw new Error("Attempting to use a disconnected port object");
        this.posted.push(message);
    }
    receive(message) {
        for (const fn of this.messageListeners) fn(message);
    }
    disconnect() {
        this.down = true;
        for (const fn of this.disconnectListeners) fn();
    }
}

const urls = (port) =>
    port.posted.map((m) => {
        assert.equal(m.type, "report");
        return m.url;
    });

describe("host link", () => {
    let world;
    beforeEach(() => {
        world = new World();
    });

    test("reports wait until a new port has stayed up, then leave in order", () => {
        const link = world.link({ trustAfterMs: 300 });
        link.start();
        link.report("a");
        link.report("b");
        assert.deepEqual(urls(world.port), []);
        world.advance(300);
        link.report("c");
        assert.deepEqual(urls(world.port), ["a", "b", "c"]);
        assert.deepEqual(link.pending, []);
    });

    test("a message from the host trusts the port at once and passes settings on", () => {
        const link = world.link();
        link.start();
        link.report("a");
        const settings = { type: "settings", disabled: 1, hotkeyIndex: 2, allowed: ["x"] };
        world.port.receive(settings);
        assert.deepEqual(world.settings, [settings]);
        assert.deepEqual(urls(world.port), ["a"]);
    });

    test("a host that cannot start loses nothing: reports go out on the next port", () => {
        const link = world.link({ trustAfterMs: 300, firstBackoffMs: 1000 });
        link.start();
        link.report("a");
        world.advance(50);
        const first = world.port;
        first.disconnect();
        link.report("b");
        world.advance(999);
        assert.equal(world.ports.length, 1);
        world.advance(1);
        assert.equal(world.ports.length, 2);
        world.advance(300);
        assert.deepEqual(urls(first), []);
        assert.deepEqual(urls(world.port), ["a", "b"]);
    });

    test("the back-off doubles to its ceiling and starts again after a working port", () => {
        const link = world.link({ firstBackoffMs: 1000, maxBackoffMs: 4000, steadyAfterMs: 10000 });
        link.start();
        const gaps = [];
        for (let i = 0; i < 5; i += 1) {
            const before = world.ports.length;
            world.port.disconnect();
            const start = world.now;
            while (world.ports.length === before) world.advance(1);
            gaps.push(world.now - start);
        }
        assert.deepEqual(gaps, [1000, 2000, 4000, 4000, 4000]);
        world.port.receive({ type: "settings", disabled: 0, hotkeyIndex: 0, allowed: [] });
        world.port.disconnect();
        const start = world.now;
        const before = world.ports.length;
        while (world.ports.length === before) world.advance(1);
        assert.equal(world.now - start, 1000);
    });

    test("a port that fails under a post keeps the report for the next one", () => {
        const link = world.link({ trustAfterMs: 0 });
        link.start();
        world.advance(0);
        world.port.down = true;
        link.report("a");
        assert.deepEqual(link.pending, ["a"]);
        world.port.disconnect();
        world.advance(1000);
        world.advance(0);
        assert.deepEqual(urls(world.port), ["a"]);
    });

    test("a full queue drops the oldest and says so", () => {
        const link = world.link({ maxPending: 3 });
        world.failConnect = true;
        link.start();
        for (const url of ["1", "2", "3", "4", "5"]) link.report(url);
        assert.deepEqual(link.pending, ["3", "4", "5"]);
        assert.equal(link.dropped, 2);
        assert.equal(world.log.filter((line) => line.includes("dropped")).length, 2);
    });

    test("a connect that throws is tried again later", () => {
        const link = world.link({ firstBackoffMs: 1000, trustAfterMs: 0 });
        world.failConnect = true;
        link.start();
        link.report("a");
        world.failConnect = false;
        world.advance(1000);
        world.advance(0);
        assert.deepEqual(urls(world.port), ["a"]);
    });

    test("events of a port already replaced are ignored", () => {
        const link = world.link({ trustAfterMs: 0, firstBackoffMs: 10 });
        link.start();
        const old = world.port;
        old.disconnect();
        world.advance(10);
        old.receive({ type: "settings", disabled: 1, hotkeyIndex: 0, allowed: [] });
        assert.deepEqual(world.settings, []);
        old.disconnect();
        world.advance(10000);
        assert.equal(world.ports.length, 2);
    });

    test("a request goes out only on a trusted port and never waits", () => {
        const link = world.link({ trustAfterMs: 300, firstBackoffMs: 1000 });
        link.start();
        assert.equal(link.request({ type: "allow", id: 1, host: "a.example" }), false);
        world.advance(300);
        assert.equal(link.request({ type: "allow", id: 2, host: "a.example" }), true);
        world.port.disconnect();
        assert.equal(link.request({ type: "allow", id: 3, host: "a.example" }), false);
        world.advance(1300);
        assert.deepEqual(
            world.ports.map((p) => p.posted.map((m) => m.id)),
            [[2], []],
        );
    });

    test("the host's other messages are passed on as replies, and the port's ups and downs as states", () => {
        const link = world.link({ trustAfterMs: 300, firstBackoffMs: 1000 });
        link.start();
        world.advance(50);
        // A port that never came up was never announced.
        world.port.disconnect();
        world.advance(1000);
        const reply = { type: "allowed", id: 1, result: "added" };
        world.port.receive(reply);
        world.port.receive({ type: "settings", disabled: 0, hotkeyIndex: 0, allowed: [] });
        world.port.disconnect();
        assert.deepEqual(world.replies, [reply]);
        assert.equal(world.settings.length, 1);
        assert.deepEqual(world.states, [true, false]);
    });
});
