// What happens to each new window a page opened: the page's evidence is asked first, then the
// decision; a blocked window is closed and its report handed on, in the order the browser
// announced the windows, though each one's checks finish in their own time. The browser's
// functions come in as parameters, so that this runs unchanged in every browser and in the
// unit tests.
import { decide, reportAddress } from "./decision.js";

// A new window with neither a user's click nor a scripted open on record waits this long for
// a click's message that may still be on its way; a scripted open is closed at once.
export const LATE_EVIDENCE_MS = 100;

export class PopupGuard {
    #book;
    #settings;
    #frameAddress;
    #removeTab;
    #report;
    #sleep;
    #now;
    #log;
    #slots = [];

    // book: an EvidenceBook; settings() -> Promise of the current settings;
    // frameAddress(tabId, frameId) -> Promise of a frame's address ("" when unknown);
    // removeTab(tabId) -> Promise, rejected when the tab is gone already;
    // report(url): hands one report on.
    constructor({ book, settings, frameAddress, removeTab, report, sleep, now, log = () => {} }) {
        this.#book = book;
        this.#settings = settings;
        this.#frameAddress = frameAddress;
        this.#removeTab = removeTab;
        this.#report = report;
        this.#sleep = sleep;
        this.#now = now;
        this.#log = log;
    }

    // details: the navigation-target event's { sourceTabId, sourceFrameId, tabId, url }.
    // Resolves to the verdict's reason, or "user-link", once this window is dealt with.
    onNavigationTarget(details) {
        if (typeof details.sourceTabId !== "number" || details.sourceTabId < 0)
            return Promise.resolve("no-source");
        const slot = { done: false, url: null };
        this.#slots.push(slot);
        return this.#handle(details).then(
            ({ reason, url }) => {
                slot.url = url;
                return reason;
            },
            (error) => {
                this.#log(`popup check failed: ${error?.message ?? error}`);
                return "error";
            },
        ).finally(() => {
            slot.done = true;
            this.#flush();
        });
    }

    async #handle({ sourceTabId, sourceFrameId = 0, tabId, url }) {
        let evidence = this.#book.classify(sourceTabId, url, this.#now());
        if (!evidence.userLink && !evidence.scripted) {
            await this.#sleep(LATE_EVIDENCE_MS);
            evidence = this.#book.classify(sourceTabId, url, this.#now());
        }
        if (evidence.userLink)
            return { reason: "user-link", url: null };

        const [settings, openerFrame, openerPage] = await Promise.all([
            this.#settings(),
            this.#frameAddress(sourceTabId, sourceFrameId),
            sourceFrameId ? this.#frameAddress(sourceTabId, 0) : Promise.resolve(""),
        ]);
        const openers = [openerFrame, openerPage].filter((address) => address);
        const verdict = decide({
            settings,
            modifiers: this.#book.modifiers(sourceTabId),
            popupUrl: url,
            openerUrls: openers,
        });
        if (!verdict.block)
            return { reason: verdict.reason, url: null };
        try {
            await this.#removeTab(tabId);
        } catch (error) {
            // Gone already (closed by the page or the user): not ours to report.
            this.#log(`popup already gone: ${error?.message ?? error}`);
            return { reason: "gone", url: null };
        }
        return { reason: verdict.reason, url: reportAddress(url, openers) };
    }

    #flush() {
        while (this.#slots.length > 0 && this.#slots[0].done) {
            const { url } = this.#slots.shift();
            if (url !== null)
                this.#report(url);
        }
    }
}
