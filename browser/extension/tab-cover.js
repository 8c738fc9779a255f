// The tabs whose pages were there before the extension: at a browser's start (or a restored
// session) the first pages may load before the extension does, and an extension's reload or
// update leaves the open pages without live content scripts. Once per extension instance the
// worker puts both worlds' scripts into every frame that lacks them, and hands on the tabs a
// page opened while nothing listened, to be judged as the close path judges a new window.
// The browser's functions come in as parameters, so that the unit tests can run it.

// The isolated world's mark that its scripts run there and still talk to this extension.
export const COVERED_MARK = "velmoraCovered";
// Kept in the session storage: it outlives a sleeping worker and goes with the browser or
// the extension's reload, which is exactly when the pages need the scripts again.
export const SWEPT_KEY = "swept";

// A tab with an opener whose page is older than this was there before the browser's first
// moments (the user's tabs, when the extension is reloaded or updated mid-session): only a
// younger one can be a popup that went by while nothing listened.
export const EARLY_MS = 3000;

const PAGE_WORLD = ["page-world.js"];
const ISOLATED = ["adapter.js", "decision.js", "evidence.js", "page-evidence.js"];

// Addresses a content script can run on; the browser's own pages refuse the scripting API.
export function scriptable(url) {
    return typeof url === "string" && /^(https?|file|ftp|data|blob):|^about:(blank|srcdoc)/.test(url);
}

// Runs in each frame's isolated world: whether this extension's scripts are already there.
function covered(mark) {
    const alive = globalThis[mark];
    return typeof alive === "function" && alive() === true;
}

// Runs in a tab's page: how long ago its document began, on the page's own clock.
function documentAge() {
    return Date.now() - performance.timeOrigin;
}

export class TabCover {
    #scripting;
    #tabs;
    #store;
    #log;

    // scripting: the browser's scripting API; tabs: { query(filter) -> Promise of tabs };
    // store: the session storage.
    constructor({ scripting, tabs, store, log = () => {} }) {
        this.#scripting = scripting;
        this.#tabs = tabs;
        this.#store = store;
        this.#log = log;
    }

    // Once per extension instance: covers the open tabs and resolves to the tabs a page opened
    // before anything listened ({ tabId, sourceTabId, url }); [] when a worker that has just
    // woken finds this done.
    async sweep() {
        const stored = await this.#store.get(SWEPT_KEY).catch(() => ({}));
        if (stored?.[SWEPT_KEY]) return [];
        await this.#store.set({ [SWEPT_KEY]: true }).catch(() => {});
        const tabs = await this.#tabs.query({});
        const ids = new Set(tabs.map((tab) => tab.id));
        const opened = tabs.filter(
            (tab) => ids.has(tab.openerTabId) && scriptable(tab.pendingUrl || tab.url),
        );
        // Aged first: covering the other tabs takes a while.
        const young = await Promise.all(opened.map((tab) => this.#young(tab.id)));
        await Promise.all(tabs.filter((tab) => scriptable(tab.url)).map((tab) => this.cover(tab.id)));
        return opened
            .filter((_tab, index) => young[index])
            .map((tab) => ({ tabId: tab.id, sourceTabId: tab.openerTabId, url: tab.pendingUrl || tab.url }));
    }

    async #young(tabId) {
        try {
            const [look] = await this.#scripting.executeScript({
                target: { tabId, frameIds: [0] },
                func: documentAge,
                injectImmediately: true,
            });
            return typeof look?.result === "number" && look.result < EARLY_MS;
        } catch {
            return false;
        }
    }

    // Puts the content scripts into the tab's frames that lack them: the page's world first
    // (its wrapper hands its channel over whichever world starts first).
    async cover(tabId) {
        try {
            const looks = await this.#scripting.executeScript({
                target: { tabId, allFrames: true },
                func: covered,
                args: [COVERED_MARK],
            });
            const frameIds = looks.filter((look) => look.result !== true).map((look) => look.frameId);
            if (frameIds.length === 0) return 0;
            const target = { tabId, frameIds };
            await this.#scripting.executeScript({ target, files: PAGE_WORLD, world: "MAIN" });
            await this.#scripting.executeScript({ target, files: ISOLATED });
            return frameIds.length;
        } catch (error) {
            // A tab closed or navigating meanwhile, or a page no extension may touch.
            this.#log(`cannot cover tab ${tabId}: ${error?.message ?? error}`);
            return 0;
        }
    }
}
