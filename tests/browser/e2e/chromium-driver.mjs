// The runner's driver for Chromium: a browser with the unpacked extension and the test
// profile's host manifest, started in the environment of the private velmora.
import { readFileSync } from "node:fs";
import path from "node:path";

import { Chromium } from "./chromium.mjs";
import { badgeOf, panelReady, tabOfPage } from "./panel-driver.mjs";
import { until } from "./runner.mjs";

export const REPO = path.resolve(new URL("../../..", import.meta.url).pathname);
export const EXTENSION_DIR = path.join(REPO, "browser", "extension");
export const EXTENSION_ID = readFileSync(path.join(EXTENSION_DIR, "EXTENSION_ID"), "utf8").trim();

export async function startChromium({ profileDir, hostPath, env, firstPage, extraArgs }) {
    const browser = await Chromium.launch({
        firstPage,
        extraArgs,
        extensionDir: EXTENSION_DIR,
        profileDir,
        hostPath,
        extensionId: EXTENSION_ID,
        env,
    });
    let worker = null;
    const inWorker = async (expression) => {
        worker ??= await browser.workerSession(EXTENSION_ID);
        return worker.evaluate(expression);
    };
    const panelUrl = `chrome-extension://${EXTENSION_ID}/panel.html`;
    return {
        name: "chromium",
        browser,
        // The extension is loaded and its worker runs: pages opened from now on get its
        // content scripts.
        async ready() {
            worker ??= await browser.workerSession(EXTENSION_ID);
            await until("the extension's worker", () =>
                worker.evaluate("typeof chrome.storage === 'object'").catch(() => false),
            );
        },
        open: (url) => browser.open(url),
        popupsSince: (time) => browser.popupsSince(time),
        closeWindow: (targetId) => browser.closeTarget(targetId),
        // What the extension kept in its storage; undefined while nothing is stored (or the
        // worker is between lives: the caller asks again).
        async storedSettings() {
            try {
                worker ??= await browser.workerSession(EXTENSION_ID);
                return await worker.evaluate("chrome.storage.local.get('settings').then((r) => r.settings)");
            } catch {
                worker = null;
                return undefined;
            }
        },
        // The tab of a page the test opened, by the page's address.
        tabOf: (page) => inWorker(tabOfPage(page.url)),
        badge: (tabId) => inWorker(badgeOf(tabId)),
        // The toolbar button's own panel, opened as a click on the button opens it: over the
        // page's tab, made the active one (which is the tab the panel then shows).
        async openPanel(page) {
            await page.activate();
            const before = new Set(browser.openAt(panelUrl));
            await inWorker("chrome.action.openPopup().then(() => true)");
            const [targetId] = await until("the panel to open", () => {
                const opened = browser.openAt(panelUrl).filter((id) => !before.has(id));
                return opened.length > 0 && opened;
            });
            return panelReady(await browser.attach(targetId));
        },
        // A tab something other than a page opened at `url` (the panel's "open it"): taken
        // over by the test, so that it is not counted as a page's popup.
        async adoptTab(url) {
            const [targetId] = await until(`a tab at ${url}`, () => {
                const found = browser.openAt(url);
                return found.length > 0 && found;
            });
            return browser.attach(targetId);
        },
        close: () => browser.close(),
    };
}
