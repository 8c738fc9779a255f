// Holds the first requests of each tab a page opened until the worker has judged the tab, where
// the browser lets an extension answer a request later (Firefox's blocking webRequest): a popup
// closed after the fact then never reaches its server. A tab judged a user's is let go at once;
// one nobody judges (a tab of the browser's own with an opener) within HOLD_MS goes on.

export const HOLD_MS = 1000;

export class RequestHold {
    #timers;
    // tabId -> { blocked: null | boolean, waiting: [resolve] }
    #tabs = new Map();

    // timers: { set(ms, fn) -> handle, clear(handle) }.
    constructor({ timers }) {
        this.#timers = timers;
    }

    // A new tab a page opened: its requests wait for the verdict.
    expect(tabId) {
        if (this.#tabs.has(tabId)) return;
        const entry = { blocked: null, waiting: [] };
        entry.timer = this.#timers.set(HOLD_MS, () => this.judged(tabId, false));
        this.#tabs.set(tabId, entry);
    }

    // The verdict on a tab: blocked (it is being closed) or not. Only the first one counts.
    judged(tabId, blocked) {
        const entry = this.#tabs.get(tabId);
        if (!entry || entry.blocked !== null) return;
        entry.blocked = blocked;
        this.#timers.clear(entry.timer);
        for (const resolve of entry.waiting.splice(0)) resolve(this.#answer(entry));
        // A tab let go needs nothing more; a blocked one refuses what else comes till it is gone.
        if (!blocked) this.#tabs.delete(tabId);
    }

    forget(tabId) {
        const entry = this.#tabs.get(tabId);
        if (entry?.blocked === null) this.judged(tabId, false);
        this.#tabs.delete(tabId);
    }

    // The blocking request listener's answer for one request: nothing for a tab not held (the
    // request goes on), else a promise of { cancel }.
    onRequest({ tabId }) {
        const entry = this.#tabs.get(tabId);
        if (!entry) return undefined;
        if (entry.blocked !== null) return this.#answer(entry);
        return new Promise((resolve) => entry.waiting.push(resolve));
    }

    #answer(entry) {
        return { cancel: entry.blocked === true };
    }
}
