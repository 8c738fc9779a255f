// The runner's driver for Firefox ESR: a fresh profile with the add-on installed as a
// temporary add-on over BiDi, and the host's manifest written by velmora-setup into the
// browser's private HOME, where Firefox looks for it.
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

import { Firefox, fromRemote } from "./firefox.mjs";
import { badgeOf, panelReady, tabOfPage } from "./panel-driver.mjs";
import { until } from "./runner.mjs";

export const ADDON_ID = "velmora@velmora.invalid";

// BiDi may neither open the add-on's own pages nor reach its background, but it drives a tab
// the add-on opened itself: the test's copy of the add-on opens one page of its own at start,
// in which the test runs the add-on's API (its storage, the badge, a panel for a tab).
const CONSOLE = "velmora-test-console.html";
const CONSOLE_OPENER = "velmora-test-console.js";

// addonDir: the built unpacked Firefox add-on; root: a private folder for the profile and the
// add-on's copy; env: velmora's private environment, whose HOME the browser gets.
export async function startFirefox({ addonDir, root, hostPath, setupBinary, env, firstPage }) {
    execFileSync(setupBinary, ["browser-hosts", hostPath], { env, stdio: "pipe" });
    const copy = path.join(root, "firefox-addon");
    cpSync(addonDir, copy, { recursive: true });
    writeFileSync(
        path.join(copy, CONSOLE),
        "<!doctype html><meta charset=utf-8><title>test console</title>\n",
    );
    writeFileSync(
        path.join(copy, CONSOLE_OPENER),
        `browser.tabs.create({ url: "${CONSOLE}", active: false });\n`,
    );
    const manifest = JSON.parse(readFileSync(path.join(copy, "manifest.json"), "utf8"));
    manifest.background.scripts.push(CONSOLE_OPENER);
    writeFileSync(path.join(copy, "manifest.json"), JSON.stringify(manifest, null, 2));
    const profileDir = path.join(root, "firefox-profile");
    mkdirSync(profileDir, { recursive: true });
    const browser = await Firefox.launch({ profileDir, env, firstPage });
    try {
        const id = await browser.installAddon(copy);
        if (id !== ADDON_ID) throw new Error(`the add-on was installed as ${id}, not ${ADDON_ID}`);
    } catch (error) {
        await browser.close();
        throw error;
    }

    // The open top-level tabs whose address is `url`, as the browser lists them now.
    const tabsAt = async (url) => {
        const { contexts } = await browser.bidi.send("browsingContext.getTree", { maxDepth: 0 });
        return contexts.filter((c) => c.url === url).map((c) => c.context);
    };
    const tabAt = (what, url) => until(what, async () => (await tabsAt(url))[0]);
    let consoleContext = null;
    const inConsole = async (expression) => {
        consoleContext ??= (
            await until("the add-on's test page", async () => {
                const { contexts } = await browser.bidi.send("browsingContext.getTree", { maxDepth: 0 });
                return contexts.find(
                    (c) => c.url.startsWith("moz-extension://") && c.url.endsWith(`/${CONSOLE}`),
                );
            })
        ).context;
        const result = await browser.bidi.send("script.evaluate", {
            expression,
            target: { context: consoleContext },
            awaitPromise: true,
        });
        if (result.type === "exception")
            throw new Error(`add-on script failed: ${result.exceptionDetails?.text}`);
        return fromRemote(result.result);
    };
    const storedSettings = async () =>
        JSON.parse(
            await inConsole(
                "browser.storage.local.get('settings').then((r) => JSON.stringify(r.settings ?? null))",
            ),
        ) ?? undefined;

    return {
        name: "firefox",
        browser,
        // The add-on's page answers: its background has run and pages opened from now on get
        // its content scripts.
        ready: () =>
            until("the add-on's storage", () =>
                storedSettings().then(
                    () => true,
                    () => false,
                ),
            ),
        open: (url) => browser.open(url),
        popupsSince: (time) => browser.popupsSince(time),
        closeWindow: (context) => browser.closeContext(context),
        storedSettings: () => storedSettings().catch(() => undefined),
        tabOf: (page) => inConsole(tabOfPage(page.url)),
        badge: (tabId) => inConsole(badgeOf(tabId)),
        // The panel in a tab of its own, for the page's tab; closing it gives the page back
        // its place as the active tab.
        async openPanel(page, tabId) {
            const address = await inConsole(`browser.tabs.create({ url: "panel.html?tab=${tabId}" })
                .then(() => browser.runtime.getURL("panel.html?tab=${tabId}"))`);
            const panel = browser.attach(await tabAt("the panel to open", address));
            const close = panel.close.bind(panel);
            panel.close = async () => {
                await close();
                await page.activate();
            };
            return panelReady(panel);
        },
        // A tab something other than a page opened at `url` (the panel's "open it"), taken
        // over by the test so that it is not counted as a page's popup.
        adoptTab: async (url) => browser.attach(await tabAt(`a tab at ${url}`, url)),
        close: () => browser.close(),
    };
}
