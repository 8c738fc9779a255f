// What happens to each new window a page opened, and to each open a page's content script
// refused before any window existed: a new window's evidence is asked first, then the
// decision; a blocked window is closed. Every refused or closed popup's report leaves from
// here, in the order the worker learned of them, though each one's checks finish in their
// own time. The browser's functions come in as parameters, so that this runs unchanged in
// every browser and in the unit tests.
import "./decision.js";

const { decide, isBlankAddress, reportAddress } = globalThis.velmoraDecision;

// A new window with neither a user's click nor a scripted open on record waits this long for
// a click's message that may still be on its way; a scripted open is closed at once.
export const LATE_EVIDENCE_MS = 100;
// A tab created without an address yet is taken for the page's scripted open only this soon
// after it: the browser makes a page's window within milliseconds of the open.
export const FRESH_OPEN_MS = 500;
// The new windows judged already, so that one window that two events tell of (the
// navigation-target event, the tab's creation, the start's look at the open tabs) is judged
// and reported once. Tab ids are not used again within a session; the oldest are forgotten.
const MAX_JUDGED = 1000;
// Refusals waiting for their report, at most: a page refusing faster than the reports leave
// has the rest dropped, and the log says how many once the wait is over.
export const MAX_WAITING_REFUSALS = 1000;

export class PopupGuard {
    #book;
    #settings;
    #frameAddress;
    #removeTab;
    #report;
    #sleep;
    #now;
    #log;
    #keepOnce;
    #slots = [];
    #judged = new Set();
    #waitingRefusals = 0;
    #dropped = 0;

    // book: an EvidenceBook; settings() -> Promise of the current settings;
    // frameAddress(tabId, frameId) -> Promise of a frame's address ("" when unknown);
    // removeTab(tabId) -> Promise, rejected when the tab is gone already;
    // report({ tabId, frameId, url, time, refused, blank }): hands one report on: the popup's
    // source tab and frame, the address to report, when it was opened (milliseconds since the
    // epoch), whether it was refused in the page (else closed) and whether it was a window the
    // page writes itself (its address then is the opener's), and `opener`, the opening
    // frame's address; keepOnce({ tabId, frame }) -> Promise of true when the panel's "allow
    // once" keeps this window (and is used up by it).
    constructor({
        book,
        settings,
        frameAddress,
        removeTab,
        report,
        sleep,
        now,
        log = () => {},
        keepOnce = async () => false,
    }) {
        this.#book = book;
        this.#settings = settings;
        this.#frameAddress = frameAddress;
        this.#removeTab = removeTab;
        this.#report = report;
        this.#sleep = sleep;
        this.#now = now;
        this.#log = log;
        this.#keepOnce = keepOnce;
    }

    // details: the navigation-target event's { sourceTabId, sourceFrameId, tabId, url,
    // timeStamp }. Resolves to the verdict's reason, or "user-link", once this window is dealt
    // with.
    onNavigationTarget(details) {
        if (typeof details.sourceTabId !== "number" || details.sourceTabId < 0)
            return Promise.resolve("no-source");
        if (this.#judged.has(details.tabId)) return Promise.resolve("judged");
        this.#judge(details.tabId);
        return this.#inOrder(this.#handle(details));
    }

    // A new tab a page's tab opened, as the browser creates it ({ sourceTabId, tabId, url },
    // the address it is about to load), before its navigation-target event and before its
    // first request: judged now only when the evidence already speaks for it (a marked open
    // is closed, a user's link is left alone); anything else waits for the navigation-target
    // event (the browser gives its own new tabs an opener too). Resolves to whether it was
    // judged here.
    // Without its address the tab is judged only as the page's scripted open of the last
    // FRESH_OPEN_MS, and only while no user's activation in the tab could explain it.
    onOpenedTab({ sourceTabId, tabId, url }) {
        if (typeof sourceTabId !== "number" || this.#judged.has(tabId)) return Promise.resolve(false);
        if (typeof url !== "string" || url === "") {
            const mark = this.#book.freshScripted(sourceTabId, this.#now(), FRESH_OPEN_MS);
            if (!mark) return Promise.resolve(false);
            this.#judge(tabId);
            const details = {
                sourceTabId,
                sourceFrameId: mark.frameId,
                tabId,
                url: mark.url,
                timeStamp: Date.now(),
            };
            return this.#inOrder(this.#decideAndClose(details)).then(() => true);
        }
        const evidence = this.#book.classify(sourceTabId, url, this.#now());
        if (!evidence.userLink && !evidence.scripted) return Promise.resolve(false);
        this.#judge(tabId);
        if (evidence.userLink) return Promise.resolve(true);
        const details = {
            sourceTabId,
            sourceFrameId: evidence.frameId ?? 0,
            tabId,
            url,
            timeStamp: Date.now(),
        };
        return this.#inOrder(this.#decideAndClose(details)).then(() => true);
    }

    #judge(tabId) {
        this.#judged.add(tabId);
        if (this.#judged.size > MAX_JUDGED) this.#judged.delete(this.#judged.values().next().value);
    }

    // An open the page's content script refused: { sourceTabId, sourceFrameId, url, time }.
    // There is no window; only its report is left to make.
    onRefused({ sourceTabId, sourceFrameId = 0, url, time }) {
        if (this.#waitingRefusals >= MAX_WAITING_REFUSALS) {
            this.#dropped += 1;
            return Promise.resolve("dropped");
        }
        this.#waitingRefusals += 1;
        const reported = this.#inOrder(
            this.#openers(sourceTabId, sourceFrameId).then((openers) => ({
                reason: "refused",
                report: {
                    tabId: sourceTabId,
                    frameId: sourceFrameId,
                    url: reportAddress(url, openers),
                    time,
                    refused: true,
                    blank: isBlankAddress(url),
                    opener: openers.frame,
                },
            })),
        );
        return reported.finally(() => {
            this.#waitingRefusals -= 1;
            if (this.#waitingRefusals > 0 || this.#dropped === 0) return;
            this.#log(
                `${this.#dropped} refused popups not reported: more than ${MAX_WAITING_REFUSALS} were waiting`,
            );
            this.#dropped = 0;
        });
    }

    #inOrder(verdict) {
        const slot = { done: false, report: null };
        this.#slots.push(slot);
        return verdict
            .then(
                ({ reason, report }) => {
                    slot.report = report;
                    return reason;
                },
                (error) => {
                    this.#log(`popup check failed: ${error?.message ?? error}`);
                    return "error";
                },
            )
            .finally(() => {
                slot.done = true;
                this.#flush();
            });
    }

    // The addresses a popup's opener has: its frame's, then the tab's page's.
    async #openers(tabId, frameId) {
        const [frame, page] = await Promise.all([
            this.#frameAddress(tabId, frameId),
            frameId ? this.#frameAddress(tabId, 0) : Promise.resolve(""),
        ]);
        const openers = [frame, page].filter((address) => address);
        // The frame's own address, never the page's in its place: an allowance is the frame's.
        openers.frame = frame;
        return openers;
    }

    async #handle({ sourceTabId, sourceFrameId = 0, tabId, url, timeStamp }) {
        let evidence = this.#book.classify(sourceTabId, url, this.#now());
        if (!evidence.userLink && !evidence.scripted) {
            await this.#sleep(LATE_EVIDENCE_MS);
            evidence = this.#book.classify(sourceTabId, url, this.#now());
        }
        if (evidence.userLink) return { reason: "user-link", report: null };
        return this.#decideAndClose({ sourceTabId, sourceFrameId, tabId, url, timeStamp });
    }

    // The decision on a popup of a tab's frame at `url`, with the openers it was made on.
    async verdictOn({ sourceTabId, sourceFrameId = 0, url }) {
        const [settings, openers] = await Promise.all([
            this.#settings(),
            this.#openers(sourceTabId, sourceFrameId),
        ]);
        const verdict = decide({
            settings,
            modifiers: this.#book.modifiers(sourceTabId),
            popupUrl: url,
            openerUrls: openers,
        });
        return { verdict, openers };
    }

    async #decideAndClose({ sourceTabId, sourceFrameId, tabId, url, timeStamp }) {
        const { verdict, openers } = await this.verdictOn({ sourceTabId, sourceFrameId, url });
        if (!verdict.block) return { reason: verdict.reason, report: null };
        if (await this.#keepOnce({ tabId: sourceTabId, frame: openers.frame }))
            return { reason: "allowed-once", report: null };
        try {
            await this.#removeTab(tabId);
        } catch (error) {
            // Gone already (closed by the page or the user): not ours to report.
            this.#log(`popup already gone: ${error?.message ?? error}`);
            return { reason: "gone", report: null };
        }
        return {
            reason: verdict.reason,
            report: {
                tabId: sourceTabId,
                frameId: sourceFrameId,
                url: reportAddress(url, openers),
                time: timeStamp,
                refused: false,
                blank: isBlankAddress(url),
                opener: openers.frame,
            },
        };
    }

    #flush() {
        while (this.#slots.length > 0 && this.#slots[0].done) {
            const { report } = this.#slots.shift();
            if (report !== null) this.#report(report);
        }
    }
}
