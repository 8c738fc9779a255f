// What the pages told the worker about the last moments in each tab: the keys held, the
// links a user activated (trusted events, seen in the content scripts' isolated world where
// a page cannot forge them) and the opens its scripts made (seen in the page's own world,
// where a page can hide them, so they only ever make a close quicker, never prevent one).
// Times are the worker's own clock at receipt: the pages' clocks are not comparable.

// How long an activation speaks for a new tab: a click opens its tab within milliseconds;
// the context menu's "open in new tab" comes when the user has read the menu.
export const LINK_EVIDENCE_MS = Object.freeze({ press: 3000, click: 3000, aux: 3000, key: 3000, submit: 3000, menu: 60000 });
export const SCRIPTED_EVIDENCE_MS = 3000;
const MAX_PER_TAB = 64;

function normalized(url) {
    try {
        return new URL(url).href;
    } catch {
        return typeof url === "string" ? url : "";
    }
}

// A form's answer opens at its action's address with a query (GET) or without (POST): the
// address up to its path is what the two share.
function withoutQuery(url) {
    try {
        const parsed = new URL(url);
        return parsed.origin + parsed.pathname;
    } catch {
        return normalized(url);
    }
}

export class EvidenceBook {
    #tabs = new Map();

    #tab(tabId) {
        let tab = this.#tabs.get(tabId);
        if (!tab) {
            tab = { modifiers: { ctrl: false, shift: false, alt: false }, links: [], scripted: [] };
            this.#tabs.set(tabId, tab);
        }
        return tab;
    }

    noteModifiers(tabId, { ctrl, shift, alt }) {
        this.#tab(tabId).modifiers = { ctrl: ctrl === true, shift: shift === true, alt: alt === true };
    }

    modifiers(tabId) {
        return { ...(this.#tabs.get(tabId)?.modifiers ?? { ctrl: false, shift: false, alt: false }) };
    }

    // A user's activation of a link (or a form's submit control): kind is one of
    // LINK_EVIDENCE_MS's keys. A press (mouse button or Enter going down) is sent early, to be
    // here before the browser's event; the click that completes it is the same activation.
    noteLink(tabId, kind, href, now) {
        const lifetime = LINK_EVIDENCE_MS[kind];
        if (lifetime === undefined || typeof href !== "string" || href === "")
            return;
        const tab = this.#tab(tabId);
        const submit = kind === "submit";
        const key = submit ? withoutQuery(href) : normalized(href);
        const expires = now + lifetime;
        if (kind === "click" || kind === "aux") {
            const pending = tab.links.find((e) => e.key === key && !e.submit &&
                (e.kind === "press" || e.kind === "key") && e.expires > now);
            if (pending) {
                pending.kind = kind;
                pending.expires = expires;
                return;
            }
        }
        tab.links.push({ key, submit, kind, expires });
        if (tab.links.length > MAX_PER_TAB)
            tab.links.shift();
    }

    noteScripted(tabId, url, now) {
        const tab = this.#tab(tabId);
        tab.scripted.push({ key: normalized(url), expires: now + SCRIPTED_EVIDENCE_MS });
        if (tab.scripted.length > MAX_PER_TAB)
            tab.scripted.shift();
    }

    // What is known about a new tab at `url` opened from tabId:
    // userLink: a user's activation of a link to that address (used up by this tab);
    // scripted: the page's script opened it (an open of that address, or any blank one).
    classify(tabId, url, now) {
        const tab = this.#tabs.get(tabId);
        if (!tab)
            return { userLink: false, scripted: false };
        tab.links = tab.links.filter((e) => e.expires > now);
        tab.scripted = tab.scripted.filter((e) => e.expires > now);
        const key = normalized(url);
        const queryless = withoutQuery(url);
        const index = tab.links.findIndex((e) => (e.submit ? e.key === queryless : e.key === key));
        if (index >= 0) {
            tab.links.splice(index, 1);
            return { userLink: true, scripted: false };
        }
        const blank = key === "" || key.startsWith("about:blank");
        const scriptedIndex = tab.scripted.findIndex((e) => e.key === key ||
            (blank && (e.key === "" || e.key.startsWith("about:blank"))));
        if (scriptedIndex >= 0) {
            tab.scripted.splice(scriptedIndex, 1);
            return { userLink: false, scripted: true };
        }
        return { userLink: false, scripted: false };
    }

    forgetTab(tabId) {
        this.#tabs.delete(tabId);
    }
}
