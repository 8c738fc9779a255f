// The tab-under guard of the top frame's isolated content script: it listens to the tab's own
// navigations (the Navigation API's `navigate` event, which fires before any request leaves
// and can be cancelled from this world too) and refuses the one a page sends its tab on
// behind a window it opened in a user's click. The user's same-tab link that the page turned
// into a new tab is followed in this tab instead. A classic script read through
// globalThis.velmoraTabUnderGuard; page-evidence.js makes the one guard of its frame.

(() => {
    const { TabUnderWatch, TAB_UNDER_MS, LANDING_WAIT_MS } = globalThis.velmoraTabUnder;
    const { siteOf } = globalThis.velmoraEvidence;

    // verdict(url, windowUrl) -> the decision on a popup at `url` from this page (with the
    // address of the window a tab-under goes with), or null while the frame cannot decide;
    // send(message) tells the worker; now() is the frame's clock.
    function makeGuard({ verdict, send, now }) {
        const top = window.top === window;
        const navigation = top ? globalThis.navigation : undefined;
        const watch = new TabUnderWatch(siteOf);
        // Where the tab was last let go to, across documents.
        let goingTo = null;
        // A refused copy of the page is a tab-under's first half: its report waits, so that
        // the tab-under is reported once, as the address the tab was to be sent to.
        let held = null;
        let landingTimer = null;

        function sendHeld() {
            if (held === null) return;
            const report = held;
            held = null;
            send(report);
        }

        function go(url) {
            clearTimeout(landingTimer);
            if (goingTo === url) return;
            try {
                window.location.assign(url);
                goingTo = url;
            } catch {
                // A page that cannot be left (a sandboxed frame): it stays.
            }
        }

        if (navigation && typeof navigation.addEventListener === "function") {
            navigation.addEventListener("navigate", (event) => {
                const at = now();
                // Most navigations have no window before them: they go without a look.
                if (!watch.windowOpen(at)) return;
                const destination = event.destination.url;
                const judged = watch.judge({
                    destination,
                    pageUrl: document.URL,
                    userInitiated: event.userInitiated,
                    sameDocument: event.destination.sameDocument,
                    cancelable: event.cancelable,
                    navigationType: event.navigationType,
                    now: at,
                });
                if (judged.verdict === "tab-under" && verdict(destination, judged.windowUrl)?.block) {
                    event.preventDefault();
                    held = null;
                    send({ type: "refused", url: destination, time: Date.now() });
                    const landing = watch.landing(now());
                    if (landing !== null) {
                        clearTimeout(landingTimer);
                        landingTimer = setTimeout(() => go(landing), 0);
                    }
                    return;
                }
                if (!event.destination.sameDocument) goingTo = destination;
            });
            window.addEventListener("pagehide", sendHeld, true);
        }

        return Object.freeze({
            noteActivation: () => watch.noteActivation(now()),
            noteUserLink: (href, sameTab) => watch.noteUserLink(href, sameTab, now()),
            // A script's open, before its verdict: "land", "copy" or "popup" (see the watch).
            // Only the top frame's opens go with the tab's navigations.
            open: (url) => (navigation ? watch.noteOpen(url, document.URL, now()) : "popup"),
            // A "land" open was refused: the tab follows the user's link, unless the page's
            // own click already sends it there.
            land(url) {
                watch.land(url, now());
                clearTimeout(landingTimer);
                landingTimer = setTimeout(() => go(url), LANDING_WAIT_MS);
            },
            // A refused popup's report, as the frame would send it; a copy's waits.
            report(message, plan) {
                if (plan !== "copy" || !navigation) {
                    send(message);
                    return;
                }
                sendHeld();
                held = message;
                setTimeout(() => {
                    if (held === message) sendHeld();
                }, TAB_UNDER_MS);
            },
        });
    }

    globalThis.velmoraTabUnderGuard = Object.freeze({ makeGuard });
})();
