// The background worker: it sees every new tab or window a page opens (the navigation-target
// event names the page's tab; the browser's own tabs and other extensions' have none), asks
// the page's evidence whether a user's click on a link opened it, and otherwise closes it and
// reports it, unless the settings from the control centre keep it open. The pages' content
// scripts refuse most scripted opens before any window exists; it reports those too. It keeps
// each tab's refused popups for the toolbar button's badge and panel, carries the panel's
// "always allow this site" and the history page's request to the host and keeps the panel's
// "allow once" itself.
import "./adapter.js";
import { AllowOnce } from "./allow-once.js";
import "./decision.js";
import "./evidence.js";
import { AddressBlock } from "./address-block.js";
import { FrameAddresses } from "./frame-addresses.js";
import { HostLink } from "./host-link.js";
import { PopupGuard } from "./popup-guard.js";
import { RequestHold } from "./request-hold.js";
import { TabCover } from "./tab-cover.js";
import { TabPopups } from "./tab-popups.js";

const { api, hostName, portError } = globalThis.velmoraAdapter;
const { DEFAULT_SETTINGS, normalizeSettings } = globalThis.velmoraDecision;
const { EvidenceBook } = globalThis.velmoraEvidence;

const book = new EvidenceBook();
let settings = normalizeSettings(DEFAULT_SETTINGS);
// The host may speak before the store has answered; what it said is newer.
let heardFromHost = false;
const settingsLoaded = api.storage.local.get("settings").then(
    (stored) => {
        if (!heardFromHost && stored && stored.settings) settings = normalizeSettings(stored.settings);
    },
    (error) => console.warn("velmora: cannot read the stored settings:", error),
);

function keepSettings(next) {
    settings = next;
    api.storage.local
        .set({ settings })
        .catch((error) => console.warn("velmora: cannot store the settings:", error));
}

// What the panel shows of the other side, for this browser session: whether a host is up
// (one that stayed up or spoke; it says nothing while no Velmora runs) and whether Velmora
// runs (the host's last settings said so).
let status = null;
function setStatus(change) {
    const next = { host: false, running: false, ...status, ...change };
    if (status && next.host === status.host && next.running === status.running) return;
    status = next;
    api.storage.session
        .set({ status })
        .catch((error) => console.warn("velmora: cannot keep the host's state:", error));
}
setStatus({});

function onSettings(message) {
    heardFromHost = true;
    keepSettings(normalizeSettings(message));
    setStatus({ running: message.running === true });
}

// The panel's "always allow this site": the host adds the entry to Velmora's allowed list and
// answers { type: "allowed", id, result }: "added", "present", "full" or "failed".
const ALLOW_ANSWER_MS = 5000;
const allowWaits = new Map();
let nextRequest = 1;
function allowSite(host) {
    return new Promise((resolve) => {
        const id = nextRequest++;
        if (!link.request({ type: "allow", id, host })) {
            resolve("no-host");
            return;
        }
        const timer = setTimeout(() => answerAllow(id, "no-answer"), ALLOW_ANSWER_MS);
        allowWaits.set(id, (result) => {
            clearTimeout(timer);
            // The list takes effect here at once: the host sends Velmora's list only while
            // Velmora runs.
            if ((result === "added" || result === "present") && !settings.allowed.includes(host))
                keepSettings({ ...settings, allowed: [...settings.allowed, host] });
            resolve(result);
        });
    });
}
function answerAllow(id, result) {
    const done = allowWaits.get(id);
    allowWaits.delete(id);
    done?.(result);
}
// The history page's request: the host reads Log.txt and answers
// { type: "history", id, status, today, days, cut, reports }, which goes to the page as it
// is and is kept nowhere.
const HISTORY_ANSWER_MS = 10000;
// A worker that has just woken trusts its new port only 300 ms on: a page that asked meanwhile
// waits for that rather than being told there is no host.
const HOST_TRUST_WAIT_MS = 2000;
const historyWaits = new Map();
const trustWaits = new Set();
function hostTrusted(ms) {
    return new Promise((resolve) => {
        const done = (up) => {
            clearTimeout(timer);
            trustWaits.delete(done);
            resolve(up);
        };
        const timer = setTimeout(() => done(false), ms);
        trustWaits.add(done);
    });
}
async function askHistory() {
    const id = nextRequest++;
    const message = { type: "history", id };
    if (!link.request(message) && !((await hostTrusted(HOST_TRUST_WAIT_MS)) && link.request(message)))
        return { status: "no-host" };
    return new Promise((resolve) => {
        const timer = setTimeout(() => answerHistory(id, { status: "no-answer" }), HISTORY_ANSWER_MS);
        historyWaits.set(id, (answer) => {
            clearTimeout(timer);
            resolve(answer);
        });
    });
}
function answerHistory(id, answer) {
    const done = historyWaits.get(id);
    historyWaits.delete(id);
    done?.(answer);
}
function onReply(message) {
    if (message.type === "allowed" && typeof message.result === "string")
        answerAllow(message.id, message.result);
    if (message.type === "history") answerHistory(message.id, message);
}
function onHostState(up) {
    setStatus({ host: up, running: false });
    if (up) for (const done of [...trustWaits]) done(true);
    if (!up) {
        for (const id of [...allowWaits.keys()]) answerAllow(id, "no-answer");
        for (const id of [...historyWaits.keys()]) answerHistory(id, { status: "no-answer" });
    }
}

const link = new HostLink({
    connect() {
        const port = api.runtime.connectNative(hostName);
        // Reading lastError marks it as handled; the link only needs to know the port is down.
        port.onDisconnect.addListener(() => {
            const error = portError(port);
            if (error) console.info("velmora: host port closed:", error.message ?? error);
        });
        return port;
    },
    onSettings,
    onReply,
    onState: onHostState,
    timers: { set: (ms, fn) => setTimeout(fn, ms), clear: (handle) => clearTimeout(handle) },
    now: () => performance.now(),
    log: (text) => console.warn(`velmora: ${text}`),
});
link.start();

// What a tab's frames are told: the keys held in another of its frames, or its page's new
// address (the frames of another origin cannot read it themselves).
function tellTab(tabId, message) {
    try {
        api.tabs.sendMessage(tabId, { type: "tab", ...message }).catch(() => {});
    } catch {
        // No such tab any more.
    }
}

// Each frame's address as it commits, so that a popup's opener is known without a round
// trip to the browser; a worker that has just woken asks the browser instead.
const frameAddresses = new FrameAddresses();
function noteFrame(details) {
    frameAddresses.committed(details);
}
// The same page under a new address: its frames stay.
function notePageAddress(details) {
    frameAddresses.moved(details);
    if (details.frameId === 0) tellTab(details.tabId, { page: details.url });
}
api.webNavigation.onCommitted.addListener(noteFrame);
api.webNavigation.onCommitted.addListener(({ tabId, frameId, timeStamp }) => {
    if (frameId !== 0) return;
    tabPopups.pageChanged(tabId, timeStamp);
    allowOnce.pageChanged(tabId);
});
api.webNavigation.onHistoryStateUpdated.addListener(notePageAddress);
api.webNavigation.onReferenceFragmentUpdated.addListener(notePageAddress);

async function frameAddress(tabId, frameId) {
    const known = frameAddresses.get(tabId, frameId);
    if (known !== undefined) return known;
    try {
        const frame = await api.webNavigation.getFrame({ tabId, frameId });
        return frame?.url ?? "";
    } catch {
        return "";
    }
}

const tabPopups = new TabPopups({
    store: api.storage.session,
    // A tab closed meanwhile has no badge to set.
    setBadge: (tabId, text) => api.action.setBadgeText({ tabId, text }).catch(() => {}),
    pageAddress: (tabId) => frameAddress(tabId, 0),
    log: (text) => console.warn(`velmora: ${text}`),
});
api.action.setBadgeBackgroundColor({ color: "#c62828" }).catch(() => {});

// The panel's "allow once", kept here and told to the tab's frames, so that it works with no
// host and no Velmora at all.
const allowOnce = new AllowOnce({
    store: api.storage.session,
    now: () => Date.now(),
    tell: (tabId, allowance) => tellTab(tabId, { once: allowance }),
    log: (text) => console.warn(`velmora: ${text}`),
});
// Only for a site whose popup the tab's current page had refused.
async function allowOnceFor(tabId, site) {
    const epoch = allowOnce.epoch(tabId);
    const record = await tabPopups.record(tabId);
    if (!record?.popups.some((popup) => popup.site === site)) return "gone";
    return (await allowOnce.grant({ tabId, page: record.page, site, epoch })) ? "granted" : "gone";
}

// Where the browser lets a request wait for an answer (Firefox), a tab a page opened sends
// nothing until it is judged.
const holdsRequests =
    typeof api.webRequest?.onBeforeRequest?.addListener === "function" &&
    api.runtime.getManifest().permissions?.includes("webRequestBlocking");
const hold = new RequestHold({
    timers: { set: (ms, fn) => setTimeout(fn, ms), clear: (handle) => clearTimeout(handle) },
});

const guard = new PopupGuard({
    book,
    settings: () => settingsLoaded.then(() => settings),
    frameAddress,
    removeTab: (tabId) => {
        hold.judged(tabId, true);
        return api.tabs.remove(tabId);
    },
    // Every refused or closed popup passes here, with its source tab.
    report: (popup) => {
        link.report(popup.url);
        tabPopups.add(popup);
    },
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    now: () => performance.now(),
    log: (text) => console.info(`velmora: ${text}`),
    keepOnce: (popup) => allowOnce.take(popup),
});

api.webNavigation.onCreatedNavigationTarget.addListener((details) => {
    guard.onNavigationTarget(details).then((reason) => {
        // One judged at its creation is let go (or not) there.
        if (reason !== "judged") hold.judged(details.tabId, false);
    });
});

// A tab with an opener is told of before its navigation-target event and, in Chromium, before
// its first request: an open the page's evidence marks already is closed here.
api.tabs.onCreated.addListener((tab) => {
    if (typeof tab.openerTabId !== "number") return;
    if (holdsRequests) hold.expect(tab.id);
    guard
        .onOpenedTab({ sourceTabId: tab.openerTabId, tabId: tab.id, url: tab.pendingUrl ?? "" })
        .then((judged) => {
            if (judged) hold.judged(tab.id, false);
        });
});
// Elsewhere (Chromium) a marked open's address is blocked for the new tabs of the next moment:
// the tabs open now are known from the start and from their creation.
const openTabs = new Set();
const blocker =
    !holdsRequests && api.declarativeNetRequest?.updateSessionRules
        ? new AddressBlock({
              rules: api.declarativeNetRequest,
              timers: { set: (ms, fn) => setTimeout(fn, ms) },
              log: (text) => console.warn(`velmora: ${text}`),
          })
        : null;
if (blocker) {
    api.tabs.onCreated.addListener((tab) => openTabs.add(tab.id));
    api.tabs
        .query({})
        .then((tabs) => {
            for (const tab of tabs) openTabs.add(tab.id);
        })
        .catch(() => {});
}
async function blockMarked(tabId, frameId, url) {
    const { verdict, openers } = await guard.verdictOn({ sourceTabId: tabId, sourceFrameId: frameId, url });
    // The window the panel's "allow once" lets through must not meet the rule.
    if (!verdict.block || (await allowOnce.covers({ tabId, frame: openers.frame }))) return;
    await blocker.arm(url, openTabs);
}
if (holdsRequests) {
    api.webRequest.onBeforeRequest.addListener(
        (details) => hold.onRequest(details),
        {
            urls: ["<all_urls>"],
            types: ["main_frame"],
        },
        ["blocking"],
    );
}

// The pages that were there before the extension get its content scripts, and a popup they
// opened while nothing listened is judged now.
new TabCover({
    scripting: api.scripting,
    tabs: api.tabs,
    store: api.storage.session,
    log: (text) => console.info(`velmora: ${text}`),
})
    .sweep()
    .then((early) => {
        for (const { tabId, sourceTabId, url } of early)
            guard
                .onNavigationTarget({ sourceTabId, sourceFrameId: 0, tabId, url, timeStamp: Date.now() })
                .then((reason) => {
                    if (reason !== "judged") hold.judged(tabId, false);
                });
    })
    .catch((error) => console.warn("velmora: cannot look at the open tabs:", error));

// The extension's own pages (the panel) speak from its own addresses; a page's content script
// from the page's.
const fromOwnPage = (sender) =>
    sender?.id === api.runtime.id &&
    typeof sender.url === "string" &&
    sender.url.startsWith(api.runtime.getURL(""));

// The panel's and the content scripts' messages; of the latter only those of a tab's frames
// count.
api.runtime.onMessage.addListener((message, sender, sendResponse) => {
    if (message?.type === "allow-site") {
        if (!fromOwnPage(sender) || typeof message.host !== "string") return undefined;
        allowSite(message.host).then((result) => sendResponse({ result }));
        return true;
    }
    if (message?.type === "history") {
        if (!fromOwnPage(sender)) return undefined;
        askHistory().then(sendResponse);
        return true;
    }
    if (message?.type === "allow-once") {
        if (!fromOwnPage(sender) || typeof message.tabId !== "number" || typeof message.site !== "string")
            return undefined;
        allowOnceFor(message.tabId, message.site).then(
            (result) => sendResponse({ result }),
            () => sendResponse({ result: "gone" }),
        );
        return true;
    }
    const tabId = sender?.tab?.id;
    if (typeof tabId !== "number" || !message || typeof message !== "object") return undefined;
    const now = performance.now();
    switch (message.type) {
        case "hello":
            // A frame starting: what it needs for verdicts of its own.
            Promise.all([frameAddress(tabId, 0), allowOnce.current(tabId)]).then(([page, once]) =>
                sendResponse({ page, modifiers: book.modifiers(tabId), once }),
            );
            return true;
        case "refused":
            guard.onRefused({
                sourceTabId: tabId,
                sourceFrameId: sender.frameId ?? 0,
                url: String(message.url ?? ""),
                time: Number.isFinite(message.time) ? message.time : Date.now(),
            });
            break;
        case "modifiers":
            book.noteModifiers(tabId, message);
            tellTab(tabId, { modifiers: book.modifiers(tabId), from: message.from });
            break;
        case "link":
            book.noteLink(tabId, message.kind, message.href, now);
            break;
        case "scripted":
            book.noteScripted(tabId, message.url, now, sender.frameId ?? 0);
            if (typeof message.withdraw === "string") book.withdrawLink(tabId, message.withdraw);
            if (blocker) blockMarked(tabId, sender.frameId ?? 0, String(message.url ?? ""));
            break;
        default:
            break;
    }
    return undefined;
});

api.tabs.onRemoved.addListener((tabId) => {
    book.forgetTab(tabId);
    hold.forget(tabId);
    openTabs.delete(tabId);
    tabPopups.tabClosed(tabId);
    allowOnce.tabClosed(tabId);
    frameAddresses.tabClosed(tabId);
});
