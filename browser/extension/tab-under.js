// Whether a navigation of the tab is a tab-under: the page, in a user's press, click or key
// or soon after it, opened (or tried to open) another window, and now sends its own tab to
// another site. A navigation with no such window is the page's own business (a "Pay" button,
// a redirect after signing in). Pure: the top frame's isolated content script feeds it what
// it saw, on its own clock, and so do the unit tests. A classic script like evidence.js, read
// through globalThis.velmoraTabUnder; it needs velmoraEvidence's siteOf.

// An open counts when it came this soon after the user's last activation of the page: a
// click handler's open comes at once, a timer's within a second or two.
const ACTIVATION_MS = 3000;
// A navigation of the tab this soon after a counted open is that open's tab-under.
const TAB_UNDER_MS = 3000;
// How long the page may still show where it meant to send the tab (so that the tab-under is
// refused and reported) before the tab follows the user's link that the page made into a new
// tab; the tab follows it at once when the page sends the tab away sooner.
const LANDING_WAIT_MS = 1000;

function sameAddress(a, b) {
    try {
        return new URL(a).href === new URL(b).href;
    } catch {
        return a === b;
    }
}

function withoutFragment(url) {
    try {
        const parsed = new URL(url);
        parsed.hash = "";
        return parsed.href;
    } catch {
        return url;
    }
}

// Only a web address is followed in the user's tab: a `javascript:` or `data:` link is left
// to the page.
function webAddress(url) {
    try {
        const { protocol } = new URL(url);
        return protocol === "http:" || protocol === "https:";
    } catch {
        return false;
    }
}

const GO = Object.freeze({ verdict: "go" });

class TabUnderWatch {
    #siteOf;
    #activated = -Infinity;
    // The user's last activation of a link: { href, sameTab, time }.
    #link = null;
    // The last window opened, or tried, in an activation: { url, time }.
    #opened = null;
    // Where the user goes instead of the new tab a page made of their same-tab link.
    #landing = null;

    constructor(siteOf) {
        this.#siteOf = siteOf;
    }

    // A trusted press, click or key of the user's in this frame.
    noteActivation(now) {
        this.#activated = now;
    }

    // The user activated a link (or a form's submit control) to `href`; `sameTab` when it
    // opens in this tab. One that opens another window is an open of the page too: its
    // handler may send the tab away behind it.
    noteUserLink(href, sameTab, now) {
        this.#activated = now;
        this.#link = { href, sameTab, time: now };
        if (!sameTab) this.#opened = { url: href, time: now };
    }

    // A script's open of `url` from the page at `pageUrl`, about to be decided:
    // "land": the address of the same-tab link the user has just clicked (the page turns
    //   the user's link into a new tab): refuse it and send this tab there instead;
    // "copy": the page's own address (a copy of the page, to send the original away);
    // "popup": anything else.
    noteOpen(url, pageUrl, now) {
        if (now - this.#activated > ACTIVATION_MS) return "popup";
        this.#opened = { url, time: now };
        const link = this.#link;
        if (
            link?.sameTab &&
            now - link.time <= ACTIVATION_MS &&
            webAddress(url) &&
            sameAddress(url, link.href)
        )
            return "land";
        return sameAddress(withoutFragment(url), withoutFragment(pageUrl)) ? "copy" : "popup";
    }

    // The tab is sent to `url` instead of a new tab (a "land" open that was refused).
    land(url, now) {
        this.#landing = { url, time: now };
    }

    // Whether a window was opened, or tried, recently enough for a tab-under to follow it.
    windowOpen(now) {
        return this.#opened !== null && now - this.#opened.time <= TAB_UNDER_MS;
    }

    // Where the tab is to land, while that is still pending.
    landing(now) {
        const landing = this.#landing;
        return landing && now - landing.time <= TAB_UNDER_MS ? landing.url : null;
    }

    // One navigation of the tab, as its `navigate` event tells it (from the page at
    // `pageUrl`): { verdict: "go" }, { verdict: "landing" } (to where the user clicked) or
    // { verdict: "tab-under", windowUrl } (the address of the window it goes with).
    judge({ destination, pageUrl, userInitiated, sameDocument, cancelable, navigationType, now }) {
        if (!cancelable || sameDocument || userInitiated) return GO;
        if (navigationType === "reload" || navigationType === "traverse") return GO;
        // No window, no tab-under: most navigations end here, before any address is parsed.
        // A landing is never older than the open it follows.
        if (!this.windowOpen(now)) return GO;
        const opened = this.#opened;
        const landing = this.landing(now);
        if (landing !== null && sameAddress(destination, landing)) return { verdict: "landing" };
        const site = this.#siteOf(destination);
        if (site === "" || site === this.#siteOf(pageUrl)) return GO;
        return { verdict: "tab-under", windowUrl: opened.url };
    }
}

globalThis.velmoraTabUnder = Object.freeze({ ACTIVATION_MS, TAB_UNDER_MS, LANDING_WAIT_MS, TabUnderWatch });
