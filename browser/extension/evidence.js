// What the pages told the worker about the last moments in each tab: the keys held, the
// links a user activated (trusted events, seen in the content scripts' isolated world where
// a page cannot forge them) and the opens its scripts made (seen in the page's own world,
// where a page can hide them, so they only ever make a close quicker, never prevent one).
// Times are the worker's own clock at receipt: the pages' clocks are not comparable.
// Each frame keeps a book of its own too, to tell a script's open that a user's click on a
// link to that address explains. A classic script like decision.js: read through
// globalThis.velmoraEvidence.
"use strict";

// How long an activation speaks for a new tab: a click opens its tab within milliseconds;
// the context menu's "open in new tab" comes when the user has read the menu.
const LINK_EVIDENCE_MS = Object.freeze({
    press: 3000,
    click: 3000,
    aux: 3000,
    key: 3000,
    submit: 3000,
    menu: 60000,
});
const SCRIPTED_EVIDENCE_MS = 3000;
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

// Second-level labels under which country domains give out names ("example.co.uk"); without
// the public suffix list, the rest count as the site's own labels.
const COUNTRY_SECOND_LEVEL = new Set([
    "ac",
    "co",
    "com",
    "edu",
    "gob",
    "gov",
    "go",
    "ltd",
    "mil",
    "ne",
    "net",
    "nic",
    "or",
    "org",
    "plc",
    "sch",
]);

// The site an address belongs to: its host's registered name (the last two labels, three
// under a country's second level), an IP address whole; "" for an address without a host.
function siteOf(url) {
    let host;
    try {
        host = new URL(url).hostname;
    } catch {
        return "";
    }
    if (host === "" || host.startsWith("[") || /^[\d.]+$/.test(host)) return host;
    const labels = host.replace(/\.$/, "").split(".");
    const last = labels.length - 1;
    const keep =
        labels.length >= 3 && labels[last].length === 2 && COUNTRY_SECOND_LEVEL.has(labels[last - 1]) ? 3 : 2;
    return labels.slice(-keep).join(".");
}

// Whether a link the user pressed while it went to `pressedHref` still is the user's link
// when it goes to `href`: unchanged, or changed to the pressed address's site or to the site
// of one of `pageUrls` (search and social sites rewrite their links into their own
// click-tracking redirects as they are pressed). A change to any other site is the swap of
// a link under the user's pointer.
function linkFollowsPress(pressedHref, href, pageUrls = []) {
    if (href === pressedHref) return true;
    const site = siteOf(href);
    return site !== "" && [pressedHref, ...pageUrls].some((url) => siteOf(url) === site);
}

class EvidenceBook {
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
        if (lifetime === undefined || typeof href !== "string" || href === "") return;
        const tab = this.#tab(tabId);
        const submit = kind === "submit";
        const key = submit ? withoutQuery(href) : normalized(href);
        const expires = now + lifetime;
        if (kind === "click" || kind === "aux") {
            const pending = tab.links.find(
                (e) =>
                    e.key === key && !e.submit && (e.kind === "press" || e.kind === "key") && e.expires > now,
            );
            if (pending) {
                pending.kind = kind;
                pending.expires = expires;
                return;
            }
        }
        tab.links.push({ key, submit, kind, expires });
        if (tab.links.length > MAX_PER_TAB) tab.links.shift();
    }

    // frameId: the frame whose script opened it, when known.
    noteScripted(tabId, url, now, frameId = 0) {
        const tab = this.#tab(tabId);
        tab.scripted.push({ key: normalized(url), frameId, at: now, expires: now + SCRIPTED_EVIDENCE_MS });
        if (tab.scripted.length > MAX_PER_TAB) tab.scripted.shift();
    }

    // What is known about a new tab at `url` opened from tabId:
    // userLink: a user's activation of a link to that address (used up by this tab);
    // scripted: the page's script opened it (an open of that address, or any blank one), from
    // frameId when that is not the tab's page.
    classify(tabId, url, now) {
        const tab = this.#tabs.get(tabId);
        if (!tab) return { userLink: false, scripted: false };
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
        const scriptedIndex = tab.scripted.findIndex(
            (e) => e.key === key || (blank && (e.key === "" || e.key.startsWith("about:blank"))),
        );
        if (scriptedIndex >= 0) {
            const [mark] = tab.scripted.splice(scriptedIndex, 1);
            return mark.frameId
                ? { userLink: false, scripted: true, frameId: mark.frameId }
                : { userLink: false, scripted: true };
        }
        return { userLink: false, scripted: false };
    }

    // A link press that turned out not to be the user's (its address swapped meanwhile): it
    // explains no tab.
    withdrawLink(tabId, href) {
        const tab = this.#tabs.get(tabId);
        if (!tab) return;
        const key = normalized(href);
        tab.links = tab.links.filter((e) => e.submit || e.key !== key);
    }

    // For a new tab whose address is not known yet: the tab's scripted open of the last
    // `withinMs`, when no user's activation is on record that could explain the tab instead
    // (used up, as classify uses it); null otherwise.
    freshScripted(tabId, now, withinMs) {
        const tab = this.#tabs.get(tabId);
        if (!tab) return null;
        tab.links = tab.links.filter((e) => e.expires > now);
        if (tab.links.length > 0) return null;
        const index = tab.scripted.findLastIndex((e) => e.expires > now && now - e.at <= withinMs);
        if (index < 0) return null;
        const [mark] = tab.scripted.splice(index, 1);
        return { url: mark.key, frameId: mark.frameId };
    }

    forgetTab(tabId) {
        this.#tabs.delete(tabId);
    }
}

globalThis.velmoraEvidence = Object.freeze({
    LINK_EVIDENCE_MS,
    SCRIPTED_EVIDENCE_MS,
    siteOf,
    linkFollowsPress,
    EvidenceBook,
});
