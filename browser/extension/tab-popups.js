// The refused and closed popups of each tab's current page, for the toolbar button's badge and
// its panel. Each tab's list is kept here and written, a burst of reports at once, to the
// browser's session storage, which outlives a sleeping background worker and goes with the
// browser; the badge is the browser's own per-tab text. A new page in the tab starts both afresh.
import "./evidence.js";

const { siteOf: frameSiteOf } = globalThis.velmoraEvidence;

// Kept per page, the newest; the badge goes on counting past it.
export const MAX_LISTED = 100;
// An address longer than this is listed cut: a page can open a data: address of megabytes,
// and the session storage is small.
export const MAX_ADDRESS = 2048;

export const recordKey = (tabId) => `tab-${tabId}`;

// The badge's text for a count: nothing at zero, short enough for the button.
export function badgeText(count) {
    if (!(count > 0)) return "";
    return count > 999 ? "999+" : String(count);
}

export class TabPopups {
    #store;
    #setBadge;
    #pageAddress;
    #log;
    // tabId -> when its current page committed: a report of the page before that comes late
    // and is not this page's.
    #pageSince = new Map();
    // tabId -> its record as it is now, or null for a tab known to have none. A tab missing
    // here has not been seen by this life of the worker: its record is read from the store.
    #records = new Map();
    // The changes, one after another; the store's writes, removals and badges go on a chain
    // of their own, so that a burst of reports is one write, not one per report.
    #chain = Promise.resolve();
    #io = Promise.resolve();
    // tabId -> the write that is asked for and not yet begun: a report joins it.
    #pending = new Map();

    // store: { get(key) -> Promise of { [key]: value }, set({ [key]: value }), remove(key) }
    // (the browser's storage.session); setBadge(tabId, text) -> Promise;
    // pageAddress(tabId) -> Promise of the tab's page address ("" when unknown).
    constructor({ store, setBadge, pageAddress, log = () => {} }) {
        this.#store = store;
        this.#setBadge = setBadge;
        this.#pageAddress = pageAddress;
        this.#log = log;
    }

    #then(work) {
        this.#chain = this.#chain
            .then(work)
            .catch((error) => this.#log(`cannot keep the tab's popups: ${error?.message ?? error}`));
        return this.#chain;
    }

    #inOrder(work) {
        this.#io = this.#io
            .then(work)
            .catch((error) => this.#log(`cannot keep the tab's popups: ${error?.message ?? error}`));
        return this.#io;
    }

    async #load(tabId) {
        if (this.#records.has(tabId)) return this.#records.get(tabId);
        const key = recordKey(tabId);
        const stored = await this.#store.get(key);
        const record = stored?.[key] ?? null;
        // A report or a new page that came meanwhile is newer than what was stored.
        if (!this.#records.has(tabId)) this.#records.set(tabId, record);
        return this.#records.get(tabId);
    }

    // The tab's record written as it is when the write begins, with its badge.
    #save(tabId) {
        let write = this.#pending.get(tabId);
        if (!write) {
            write = this.#inOrder(async () => {
                this.#pending.delete(tabId);
                const record = this.#records.get(tabId);
                if (!record) return;
                await this.#store.set({ [recordKey(tabId)]: record });
                await this.#setBadge(tabId, badgeText(record.count));
            });
            this.#pending.set(tabId, write);
        }
        return write;
    }

    // One report as the popup guard hands it on: { tabId, url, time, blank, opener }. Each
    // popup keeps its opening frame's site, the scope of the panel's "allow once". Resolves
    // once the record with it is stored.
    add({ tabId, url, time, blank = false, opener = "" }) {
        if (typeof tabId !== "number" || tabId < 0) return this.#chain;
        let saved = null;
        const changed = this.#then(async () => {
            if (time < (this.#pageSince.get(tabId) ?? -Infinity)) return;
            const record = (await this.#load(tabId)) ?? { page: "", count: 0, popups: [] };
            this.#records.set(tabId, record);
            const text = String(url ?? "");
            const cut = text.length > MAX_ADDRESS;
            record.popups.push({
                url: cut ? text.slice(0, MAX_ADDRESS) : text,
                time,
                blank,
                cut,
                site: frameSiteOf(opener),
            });
            if (record.popups.length > MAX_LISTED) record.popups.splice(0, record.popups.length - MAX_LISTED);
            record.count += 1;
            record.page = (await this.#pageAddress(tabId)) || record.page;
            saved = this.#save(tabId);
        });
        return changed.then(() => saved);
    }

    // The tab's top frame committed a new document (`time`: when, on the reports' clock).
    pageChanged(tabId, time) {
        this.#pageSince.set(tabId, time);
        return this.#then(() => {
            this.#records.set(tabId, null);
            return this.#inOrder(async () => {
                await this.#store.remove(recordKey(tabId));
                await this.#setBadge(tabId, "");
            });
        });
    }

    // The tab's record as it is once the changes asked for so far are made (null when it
    // has none): a page that changed before this was asked has no record left.
    record(tabId) {
        const read = this.#chain.then(() => this.#load(tabId)).then((record) => structuredClone(record));
        this.#chain = read.catch((error) =>
            this.#log(`cannot read the tab's popups: ${error?.message ?? error}`),
        );
        return read;
    }

    tabClosed(tabId) {
        this.#pageSince.delete(tabId);
        return this.#then(() => {
            this.#records.delete(tabId);
            return this.#inOrder(() => this.#store.remove(recordKey(tabId)));
        });
    }
}

// The site "always allow" adds for a page: its host name, the allowed list's rule for the
// site and its subdomains on any port. "" for a page that has none (a file, about:blank).
export function siteOf(page) {
    try {
        const url = new URL(page);
        return url.protocol === "http:" || url.protocol === "https:" ? url.hostname : "";
    } catch {
        return "";
    }
}
