// The background worker: it sees every new tab or window a page opens (the navigation-target
// event names the page's tab; the browser's own tabs and other extensions' have none), asks
// the page's evidence whether a user's click on a link opened it, and otherwise closes it and
// reports it, unless the settings from the control centre keep it open.
import "./adapter.js";
import { DEFAULT_SETTINGS, decide, normalizeSettings, reportAddress } from "./decision.js";
import { EvidenceBook } from "./evidence.js";
import { HostLink } from "./host-link.js";

const { api, hostName } = globalThis.velmoraAdapter;

// A new tab with neither a user's click nor a scripted open on record waits this long for a
// click's message that may still be on its way; a scripted open is closed at once.
const LATE_EVIDENCE_MS = 100;

const book = new EvidenceBook();
let settings = normalizeSettings(DEFAULT_SETTINGS);
const settingsLoaded = api.storage.local.get("settings").then(
    (stored) => {
        if (stored && stored.settings)
            settings = normalizeSettings(stored.settings);
    },
    (error) => console.warn("velmora: cannot read the stored settings:", error));

function onSettings(message) {
    const { type, ...rest } = message;
    settings = normalizeSettings(rest);
    api.storage.local.set({ settings }).catch((error) =>
        console.warn("velmora: cannot store the settings:", error));
}

const link = new HostLink({
    connect() {
        const port = api.runtime.connectNative(hostName);
        // Reading lastError marks it as handled; the link only needs to know the port is down.
        port.onDisconnect.addListener(() => {
            const error = api.runtime.lastError ?? port.error;
            if (error)
                console.info("velmora: host port closed:", error.message ?? error);
        });
        return port;
    },
    onSettings,
    timers: { set: (ms, fn) => setTimeout(fn, ms), clear: (handle) => clearTimeout(handle) },
    now: () => performance.now(),
    log: (text) => console.warn(`velmora: ${text}`),
});
link.start();

// Reports leave in the order the browser announced the popups, though each popup's checks
// finish in their own time.
const slots = [];
function flushSlots() {
    while (slots.length > 0 && slots[0].done) {
        const { url } = slots.shift();
        if (url !== null)
            link.report(url);
    }
}

async function frameAddress(tabId, frameId) {
    try {
        const frame = await api.webNavigation.getFrame({ tabId, frameId });
        return frame?.url ?? "";
    } catch {
        return "";
    }
}

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

async function handleTarget(details) {
    const now = performance.now();
    let evidence = book.classify(details.sourceTabId, details.url, now);
    if (!evidence.userLink && !evidence.scripted) {
        await sleep(LATE_EVIDENCE_MS);
        evidence = book.classify(details.sourceTabId, details.url, performance.now());
    }
    if (evidence.userLink)
        return null;

    const [, openerFrame, openerPage] = await Promise.all([
        settingsLoaded,
        frameAddress(details.sourceTabId, details.sourceFrameId ?? 0),
        details.sourceFrameId ? frameAddress(details.sourceTabId, 0) : Promise.resolve(""),
    ]);
    const openers = [openerFrame, openerPage].filter((url) => url !== "");
    const verdict = decide({
        settings,
        modifiers: book.modifiers(details.sourceTabId),
        popupUrl: details.url,
        openerUrls: openers,
    });
    if (!verdict.block)
        return null;
    try {
        await api.tabs.remove(details.tabId);
    } catch (error) {
        // Gone already (closed by the page or the user): not ours to report.
        console.info("velmora: popup already gone:", error?.message ?? error);
        return null;
    }
    return reportAddress(details.url, openers);
}

api.webNavigation.onCreatedNavigationTarget.addListener((details) => {
    if (typeof details.sourceTabId !== "number" || details.sourceTabId < 0)
        return;
    const slot = { done: false, url: null };
    slots.push(slot);
    handleTarget(details).then(
        (url) => { slot.url = url; },
        (error) => console.error("velmora: popup check failed:", error),
    ).finally(() => {
        slot.done = true;
        flushSlots();
    });
});

// The content scripts' messages; only those of a tab's frames count.
api.runtime.onMessage.addListener((message, sender) => {
    const tabId = sender?.tab?.id;
    if (typeof tabId !== "number" || !message || typeof message !== "object")
        return;
    const now = performance.now();
    switch (message.type) {
    case "modifiers":
        book.noteModifiers(tabId, message);
        break;
    case "link":
        book.noteLink(tabId, message.kind, message.href, now);
        break;
    case "scripted":
        book.noteScripted(tabId, message.url, now);
        break;
    default:
        break;
    }
});

api.tabs.onRemoved.addListener((tabId) => book.forgetTab(tabId));
