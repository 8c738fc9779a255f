// The end-to-end cases, written against a small driver interface so that every browser's
// runner plays the same table:
//   ctx.site.a / ctx.site.b      the two test origins (127.0.0.1, localhost)
//   ctx.page.click(selector, { button: "left" | "middle", modifiers: ["Shift", ...] })
//   ctx.page.keyDown(key) / ctx.page.keyUp(key)           key: "Control", "Shift", "Alt"
//   ctx.velmora.start() / stop() / setAllowed(lines)
//   ctx.waitForSettings(predicate)   the settings the extension stored, until predicate holds
//   ctx.waitForReports(count)        Log.txt has gained that many report lines in this case
//   ctx.driver.tabOf(page) / badge(tabId) / openPanel(page, tabId) / adoptTab(url)
//                                    the toolbar button's badge and panel (see runner.mjs)
//   ctx.keepPicture(page, name)      a picture of the page, when pictures are asked for
// A case names the page it opens, what a user (or the control centre) does there, the fate
// of each popup in the order the page opened them (see runner.mjs), and the report lines
// Log.txt must gain, in order; `returned`, when given, is what the page's window.open calls
// returned ("null" or "window"). `velmora: "absent"` runs the action while no velmora runs and
// starts it afterwards; `velmora: "watched"` runs the program that tells what its Allowed page
// shows (ctx.velmora.allowedPage()).

import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

import { ALLOW_ONCE_CASES } from "./allow-once-cases.mjs";
import { ESCAPE_CASES } from "./escape-cases.mjs";
import { HISTORY_CASES } from "./history-cases.mjs";
import { readPanel } from "./panel-driver.mjs";
import { sleep, until } from "./runner.mjs";
import { TAB_UNDER_CASES } from "./tab-under-cases.mjs";

// The settings every run starts from: Shift suspends (not the extension's default Ctrl, so
// that the case shows the control centre's value arrived), and one allowed prefix.
export const HOTKEY_INDEX = 1;
export const allowedList = (site) => [`${new URL(site.a).host}/allowed/`, ""];
const newlyAllowed = (site) => `${new URL(site.a).host}/newly-allowed/`;

const opener = (site, id) => `${site.a}/opener.html?case=${id}`;
const popup = (site, id, n = 0, kind = "popup") => `${site.a}/${kind}/${id}/${n}`;

const blockingOn = (s) => s.disabled === 0 && s.hotkeyIndex === HOTKEY_INDEX;

const CLOCK = /^\d\d:\d\d:\d\d$/;
async function badgeReads(driver, tabId, text) {
    let last;
    const reads = async () => {
        last = await driver.badge(tabId);
        return last === text;
    };
    await until(`the badge to read "${text}"`, reads).catch((error) => {
        throw new Error(`${error.message}; it reads "${last}"`);
    });
}

// The page's popup with Chinese in its path (广告, 中文), as the browser writes its address and
// as Log.txt shows it: in code page 936 (B9E3 B8E6, D6D0 CEC4), read byte for byte.
const chineseWritten = (site, id) => `${site.a}/%E5%B9%BF%E5%91%8A/${id}/%E4%B8%AD%E6%96%87`;
const chineseShown = (site, id) => `${site.a}/广告/${id}/中文`;
const chineseLogged = (site, id) => `${site.a}/\xB9\xE3\xB8\xE6/${id}/\xD6\xD0\xCE\xC4`;

export const CASES = [
    {
        id: "absent",
        name: "Velmora not running: the reports wait and arrive once it starts",
        velmora: "absent",
        page: opener,
        act: async ({ page }) => {
            await page.click("#popup");
            await page.click("#popup");
        },
        // The first case of a run: the page may not have heard from the worker yet.
        popups: ["blocked", "blocked"],
        reports: (site, id) => [popup(site, id, 0), popup(site, id, 1)],
    },
    {
        id: "click",
        name: "a popup from a click handler is refused in the page: null, no window, no request; reported",
        page: opener,
        act: ({ page }) => page.click("#popup"),
        popups: [{ fate: "refused", url: (site, id) => popup(site, id) }],
        returned: ["null"],
        reports: (site, id) => [popup(site, id)],
    },
    {
        id: "load",
        name: "a popup opened while the page loads (before its settings are read) is closed and reported",
        page: (site, id) => `${site.a}/at-load.html?case=${id}`,
        act: async () => {},
        popups: ["blocked"],
        reports: (site, id) => [popup(site, id)],
    },
    {
        id: "blank",
        name: "an about:blank popup is reported as the opener's address",
        page: opener,
        act: ({ page }) => page.click("#blank"),
        popups: ["refused"],
        reports: (site, id) => [opener(site, id)],
    },
    {
        id: "frame",
        name: "a popup from a cross-origin frame is refused and reported",
        page: (site, id) => `${site.a}/frame-host.html?case=${id}`,
        act: ({ page }) => page.click("#frame"),
        popups: [{ fate: "refused", url: (site, id) => `${site.b}/popup/${id}/0` }],
        reports: (site, id) => [`${site.b}/popup/${id}/0`],
    },
    {
        id: "scripted-link",
        name: "a script's click on a target=_blank link in no document is refused and reported",
        page: opener,
        act: ({ page }) => page.click("#scripted-link"),
        popups: [{ fate: "refused", url: (site, id) => popup(site, id) }],
        reports: (site, id) => [popup(site, id)],
    },
    {
        id: "scripted-submit",
        name: "a script's form submit into a new window is refused and reported",
        page: opener,
        act: ({ page }) => page.click("#scripted-submit"),
        popups: [{ fate: "refused", url: (site, id) => popup(site, id) }],
        reports: (site, id) => [popup(site, id)],
    },
    {
        id: "user-submit",
        name: "a user's click on a form's submit button into a new tab stays open",
        page: opener,
        act: ({ page }) => page.click("#user-submit"),
        popups: [{ fate: "open", url: (site) => `${site.a}/landing/form?q=1` }],
        reports: () => [],
    },
    {
        id: "link",
        name: "a user's click on a target=_blank link stays open and is not reported",
        page: opener,
        act: ({ page }) => page.click("#link"),
        popups: [{ fate: "open", url: (site) => `${site.a}/landing/link` }],
        reports: () => [],
    },
    {
        id: "middle",
        name: "a user's middle click on a plain link stays open",
        page: opener,
        act: ({ page }) => page.click("#plain-link", { button: "middle" }),
        popups: [{ fate: "open", url: (site) => `${site.a}/landing/plain` }],
        reports: () => [],
    },
    {
        id: "ctrl-click",
        name: "a user's Ctrl click on a plain link stays open",
        page: opener,
        act: ({ page }) => page.click("#plain-link", { modifiers: ["Control"] }),
        popups: [{ fate: "open", url: (site) => `${site.a}/landing/plain` }],
        reports: () => [],
    },
    {
        id: "suspend",
        name: "the suspend key held keeps a popup open; another key does not",
        page: opener,
        act: async ({ page }) => {
            await page.keyDown("Shift");
            await page.click("#popup");
            await page.keyUp("Shift");
            await page.keyDown("Control");
            await page.click("#popup");
            await page.keyUp("Control");
        },
        popups: [{ fate: "open", url: (site, id) => popup(site, id, 0) }, "refused"],
        returned: ["window", "null"],
        reports: (site, id) => [popup(site, id, 1)],
    },
    {
        id: "allowed",
        name: "an allowed address stays open",
        page: opener,
        act: ({ page }) => page.click("#allowed"),
        popups: [{ fate: "open", url: (site, id) => popup(site, id, 0, "allowed") }],
        reports: () => [],
    },
    {
        id: "off",
        name: "blocking off in Velmora keeps a popup open; on again blocks again",
        page: opener,
        act: async ({ page, velmora, waitForSettings }) => {
            // Velmora's exit publishes blocking off; its next start publishes on.
            await velmora.stop();
            await waitForSettings((s) => s.disabled !== 0);
            await page.click("#popup");
            velmora.start();
            await waitForSettings(blockingOn);
            await page.click("#popup");
        },
        popups: [{ fate: "open", url: (site, id) => popup(site, id, 0) }, "blocked"],
        reports: (site, id) => [popup(site, id, 1)],
    },
    {
        id: "list",
        name: "a change of the allowed list reaches the extension",
        page: opener,
        act: async ({ page, site, velmora, waitForSettings, waitForReports }) => {
            await page.click("#newly-allowed");
            // A report still in the record when Velmora stops would be cleared by its next
            // start: it is logged first.
            await waitForReports(1);
            velmora.setAllowed([...allowedList(site), newlyAllowed(site)]);
            // Velmora reads the list when it starts, as when OK is pressed. The host looks
            // every 200 ms: it is given the time to see Velmora gone before the new start.
            await velmora.stop();
            await waitForSettings((s) => s.disabled !== 0);
            velmora.start();
            await waitForSettings((s) => blockingOn(s) && s.allowed.includes(newlyAllowed(site)));
            await page.click("#newly-allowed");
        },
        popups: ["refused", { fate: "open", url: (site, id) => popup(site, id, 1, "newly-allowed") }],
        reports: (site, id) => [popup(site, id, 0, "newly-allowed")],
    },
    {
        id: "chinese",
        name: "a popup with Chinese in its path is refused and logged readable, and its logged address keeps it open",
        page: opener,
        act: async ({ page, site, velmora, waitForSettings, waitForReports }) => {
            await page.click("#chinese");
            await waitForReports(1);
            // As "允许" on the Statistics page adds it: the logged address, byte for byte, at
            // the end of the list.
            const logged = velmora.reportLines().at(-1);
            const list = path.join(velmora.installDir, "WhiteList.txt");
            writeFileSync(list, Buffer.from(`${readFileSync(list, "latin1")}${logged}\r\n`, "latin1"));
            await velmora.stop();
            await waitForSettings((s) => s.disabled !== 0);
            velmora.start();
            await waitForSettings((s) => blockingOn(s) && s.allowed.includes(chineseShown(site, "chinese")));
            await page.click("#chinese");
        },
        popups: ["refused", { fate: "open", url: chineseWritten }],
        reports: (site, id) => [chineseLogged(site, id)],
    },
    {
        id: "burst",
        name: "20 popups in a burst are refused and give 20 lines in order",
        page: opener,
        act: ({ page }) => page.click("#burst"),
        popups: Array(20).fill("refused"),
        reports: (site, id) => Array.from({ length: 20 }, (_, n) => popup(site, id, n)),
    },
    {
        id: "allowed-page",
        name: "a popup from a page whose address is allowed stays open",
        page: (site, id) => `${site.a}/allowed/opener.html?case=${id}`,
        act: ({ page }) => page.click("#popup"),
        popups: [{ fate: "open", url: (site, id) => popup(site, id) }],
        returned: ["window"],
        reports: () => [],
    },
    {
        id: "allowed-page-frame",
        name: "a popup from a cross-origin frame on an allowed page stays open",
        page: (site, id) => `${site.a}/allowed/frame-host.html?case=${id}`,
        act: ({ page }) => page.click("#frame"),
        popups: [{ fate: "open", url: (site, id) => `${site.b}/popup/${id}/0` }],
        reports: () => [],
    },
    {
        id: "document-link",
        name: "a script's click on a link in the document is closed (as the page loads) or refused",
        page: (site, id) => `${site.a}/document-link.html?case=${id}`,
        act: ({ page }) => page.click("#dispatch"),
        popups: ["blocked", { fate: "refused", url: (site, id) => popup(site, id, 1) }],
        reports: (site, id) => [popup(site, id, 0), popup(site, id, 1)],
    },
    {
        id: "swap",
        name: "a link swapped to another site as it is pressed is refused (or closed) and reported",
        page: (site, id) => `${site.a}/links.html?trick=swap&case=${id}`,
        act: async ({ page }) => {
            await page.click("#swap-pointer");
            await page.click("#swap-mouse");
        },
        popups: ["blocked", "blocked"],
        reports: (site, id) => [`${site.b}/popup/${id}/0`, `${site.b}/popup/${id}/1`],
    },
    {
        id: "overlay",
        name: "a nearly transparent link over the page is refused (or closed) and reported",
        page: (site, id) => `${site.a}/links.html?trick=overlay&case=${id}`,
        act: ({ page }) => page.click("#under"),
        popups: ["blocked"],
        reports: (site, id) => [`${site.b}/popup/${id}/0`],
    },
    {
        id: "empty-overlay",
        name: "an empty link laid over the page is refused (or closed) and reported",
        page: (site, id) => `${site.a}/links.html?trick=empty-overlay&case=${id}`,
        act: ({ page }) => page.click("#under"),
        popups: ["blocked"],
        reports: (site, id) => [`${site.b}/popup/${id}/0`],
    },
    {
        id: "real-links",
        name: "links given their address at load, on hover, on press to this site, and a card's stay open",
        page: (site, id) => `${site.a}/links.html?trick=real&case=${id}`,
        act: async ({ page }) => {
            await page.click("#at-load");
            await page.click("#on-hover");
            await page.click("#tracked");
            await page.click("#card-text");
        },
        popups: [
            { fate: "open", url: (site) => `${site.a}/landing/at-load` },
            { fate: "open", url: (site) => `${site.a}/landing/on-hover` },
            {
                fate: "open",
                url: (site) => `${site.a}/redirect?to=${encodeURIComponent(`${site.b}/landing/elsewhere`)}`,
            },
            { fate: "open", url: (site) => `${site.a}/landing/card` },
        ],
        reports: () => [],
    },
    {
        id: "panel",
        name: 'the badge counts a page\'s refused popups, the panel lists them, "open it" opens one unreported, a new page clears both',
        page: opener,
        act: async ({ id, page, site, driver, keepPicture, waitForReports }) => {
            await page.click("#popup");
            await page.click("#popup");
            const tabId = await until("the page's tab", () => driver.tabOf(page));
            await badgeReads(driver, tabId, "2");

            let panel = await driver.openPanel(page, tabId);
            const shown = await readPanel(panel);
            assert.deepEqual(
                shown.popups.map((p) => p.address),
                [popup(site, id, 1), popup(site, id, 0)],
                "the panel's list, newest first",
            );
            assert.ok(
                shown.popups.every((p) => CLOCK.test(p.time) && p.openable),
                JSON.stringify(shown.popups),
            );
            assert.deepEqual([shown.heading, shown.blocking], ["本页已拦截 2 个弹出窗口：", "拦截：开启"]);
            await keepPicture(panel, "panel");

            // Both reports are in first, so that a third would show in Log.txt.
            await waitForReports(2);
            await panel.click("#popups li:first-child .open");
            const opened = await driver.adoptTab(popup(site, id, 1));
            await until("the opened address to be asked for", () => site.requested(popup(site, id, 1)));
            await opened.close();
            await panel.close();
            await sleep(1500);
            await badgeReads(driver, tabId, "2");

            await page.navigate(`${site.a}/opener.html?case=${id}-next`);
            await badgeReads(driver, tabId, "");
            panel = await driver.openPanel(page, tabId);
            const after = await readPanel(panel);
            assert.deepEqual(
                [after.heading, after.popups, after.allow],
                ["本页没有拦截弹出窗口。", [], null],
            );
            await panel.close();
        },
        popups: ["refused", "refused"],
        reports: (site, id) => [popup(site, id, 0), popup(site, id, 1)],
    },
    {
        id: "allow-site",
        name: "the panel's \"always allow this site\" puts the site into WhiteList.txt and onto Velmora's Allowed page, and its next popup stays open",
        velmora: "watched",
        // The other origin: allowing 127.0.0.1 would keep the other cases' popups open.
        page: (site, id) => `${site.b}/opener.html?case=${id}`,
        act: async ({ page, site, driver, velmora, waitForSettings }) => {
            const host = new URL(site.b).hostname;
            // The list as the earlier cases left it.
            const before = velmora.allowedFile();
            await page.click("#popup");
            const tabId = await until("the page's tab", () => driver.tabOf(page));
            await badgeReads(driver, tabId, "1");
            const panel = await driver.openPanel(page, tabId);
            assert.deepEqual((await readPanel(panel)).allow, {
                label: `总是允许此网站（${host}）`,
                enabled: true,
            });
            await panel.click("#allow");
            const said = await until("the panel's answer", async () => (await readPanel(panel)).said);
            assert.equal(said, `已将 ${host} 加入允许列表：此网站的弹出窗口以后不再拦截。`);
            // The button follows the list the host sends after its answer, a moment later.
            const settled = { label: `${host} 已在允许列表中`, enabled: false };
            let shown = null;
            await until(`the panel's button to read ${JSON.stringify(settled)}`, async () => {
                shown = (await readPanel(panel)).allow;
                return JSON.stringify(shown) === JSON.stringify(settled);
            }).catch((error) => {
                throw new Error(`${error.message}; it reads ${JSON.stringify(shown)}`);
            });
            await panel.close();

            assert.deepEqual(velmora.allowedFile(), [...before, host]);
            await until("Velmora's Allowed page to show it", () => velmora.allowedPage().includes(host));
            assert.deepEqual(velmora.allowedPage(), [...before, host]);
            await waitForSettings((s) => blockingOn(s) && s.allowed.includes(host));
            await page.click("#popup");

            // The list as the later cases expect it; Velmora takes the file's change as well.
            velmora.setAllowed(before);
            await until("Velmora's Allowed page to drop it", () => !velmora.allowedPage().includes(host));
            await waitForSettings((s) => !s.allowed.includes(host));
        },
        popups: ["refused", { fate: "open", url: (site, id) => `${site.b}/popup/${id}/1` }],
        reports: (site, id) => [`${site.b}/popup/${id}/0`],
    },
    ...ALLOW_ONCE_CASES,
    ...ESCAPE_CASES,
];

// Cases kept in files of their own, played after these.
CASES.push(...HISTORY_CASES, ...TAB_UNDER_CASES);

export { blockingOn };
