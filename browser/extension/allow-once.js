// The panel's "允许一次": the next popup one tab's page opens from frames of one site is kept,
// once, for a short while, so that the page's own button gives the window the page meant (its
// opener, its name, a document the page writes). Nothing of it reaches the allowed list.
// Granted only from the panel, for a site that had a popup refused on the tab's page; it ends
// with its first use, the tab's next page, the tab's closing or ALLOW_ONCE_MS. Kept in the
// session storage, so that a worker that slept meanwhile still has it, on the wall clock,
// which that storage outlives the worker with.
import "./evidence.js";

const { siteOf } = globalThis.velmoraEvidence;

// Long enough to read the panel, go back to the page and press its button again; short
// enough that a page left alone does not hold an open door.
export const ALLOW_ONCE_MS = 60000;
export const ALLOW_ONCE_KEY = "allow-once";

export class AllowOnce {
    #store;
    #now;
    #tell;
    #log;
    // tabId -> { page, site, until }
    #byTab = new Map();
    // tabId -> how many pages the tab has had since the worker started: a grant that began
    // on one page does not land on the next.
    #epochs = new Map();
    #loaded;
    #chain = Promise.resolve();

    // store: the browser's storage.session ({ get(key), set(items) }); now() -> milliseconds
    // since the epoch; tell(tabId, allowance | null): the tab's frames learn of a change.
    constructor({ store, now, tell = () => {}, log = () => {} }) {
        this.#store = store;
        this.#now = now;
        this.#tell = tell;
        this.#log = log;
        this.#loaded = Promise.resolve()
            .then(() => store.get(ALLOW_ONCE_KEY))
            .then(
                (stored) => {
                    for (const [tabId, entry] of Object.entries(stored?.[ALLOW_ONCE_KEY] ?? {})) {
                        if (isAllowance(entry)) this.#byTab.set(Number(tabId), entry);
                    }
                },
                (error) => log(`cannot read the allowances: ${error?.message ?? error}`),
            );
    }

    // Read before the checks that precede a grant, and handed to grant().
    epoch(tabId) {
        return this.#epochs.get(tabId) ?? 0;
    }

    // The panel's grant for tab `tabId`'s page `page` and `site`, the site of the frame whose
    // popup was refused (as siteOf gives it). Replaces the tab's earlier one. Resolves to the
    // allowance, or null when the tab has had a new page since `epoch` or there is no site.
    async grant({ tabId, page, site, epoch }) {
        await this.#loaded;
        if (typeof tabId !== "number" || typeof site !== "string" || site === "") return null;
        if (epoch !== this.epoch(tabId)) return null;
        const allowance = { page: String(page ?? ""), site, until: this.#now() + ALLOW_ONCE_MS };
        this.#byTab.set(tabId, allowance);
        this.#changed(tabId);
        return allowance;
    }

    // The tab's allowance in force, or null.
    async current(tabId) {
        await this.#loaded;
        const allowance = this.#byTab.get(tabId);
        if (!allowance) return null;
        if (this.#now() < allowance.until) return allowance;
        this.#drop(tabId);
        return null;
    }

    // A popup about to be closed: true (and the allowance used up) when it is the tab's next
    // popup from a frame of the allowed site; `frame` is the opening frame's address.
    // Whether the tab's allowance stands for a popup of the frame at `frame`, without using it.
    async covers({ tabId, frame }) {
        const allowance = await this.current(tabId);
        return allowance !== null && siteOf(frame) === allowance.site;
    }
    async take({ tabId, frame }) {
        if (!(await this.covers({ tabId, frame }))) return false;
        this.#drop(tabId);
        return true;
    }

    // The tab's top frame committed a new document.
    pageChanged(tabId) {
        this.#epochs.set(tabId, this.epoch(tabId) + 1);
        return this.#loaded.then(() => this.#drop(tabId));
    }

    tabClosed(tabId) {
        this.#epochs.delete(tabId);
        return this.#loaded.then(() => this.#drop(tabId));
    }

    #drop(tabId) {
        if (this.#byTab.delete(tabId)) this.#changed(tabId);
    }

    #changed(tabId) {
        this.#tell(tabId, this.#byTab.get(tabId) ?? null);
        // Each write is the whole map as it is by then, one after another.
        this.#chain = this.#chain
            .then(() => {
                const now = this.#now();
                for (const [id, allowance] of this.#byTab) {
                    if (allowance.until <= now) this.#byTab.delete(id);
                }
                return this.#store.set({ [ALLOW_ONCE_KEY]: Object.fromEntries(this.#byTab) });
            })
            .catch((error) => this.#log(`cannot keep the allowances: ${error?.message ?? error}`));
    }

    // Resolves once every change so far is in the store.
    settled() {
        return this.#chain;
    }
}

function isAllowance(entry) {
    return (
        entry &&
        typeof entry === "object" &&
        typeof entry.site === "string" &&
        entry.site !== "" &&
        Number.isFinite(entry.until)
    );
}
