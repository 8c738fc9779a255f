// The end-to-end cases of the panel's "允许一次", played after the shared table's own (see
// cases.mjs for the case's fields). A window the page opens from its own button is refused;
// "允许一次" in the panel; the same button again gives the window as the page meant it (its
// opener, its name, the document it writes) with nothing reported and nothing written to
// WhiteList.txt; the next click is refused again, and so is another tab's popup meanwhile.
import assert from "node:assert/strict";

import { SETTLE_MS, sleep, until, VELMORA_POLL_MS } from "./runner.mjs";

// The settings every run starts with: Shift suspends (cases.mjs).
const SUSPEND_KEY = "Shift";
// The pages' content scripts hear of the grant in a message from the worker, a moment after
// the panel has its answer.
const FRAMES_HEAR_MS = 300;

const signIn = (site, id) => `${site.a}/signin.html?case=${id}`;
const provider = (site, id, n) => `${site.a}/provider.html?case=${id}&n=${n}`;
const printPage = (site, id) => `${site.a}/print.html?case=${id}`;
const otherTab = (site, id) => `${site.a}/opener.html?case=${id}-other`;

// What the panel shows of the tab's popups and of "allow once", as text.
function readOnce(panel) {
    return panel.evaluate(`(() => {
        const shown = (id) => document.getElementById(id).hidden ? null : document.getElementById(id).textContent;
        return {
            rows: [...document.querySelectorAll("#popups li")].map((item) => ({
                address: item.querySelector(".address").textContent,
                openable: !item.querySelector(".open").disabled,
                once: item.querySelector(".once").textContent,
                onceEnabled: !item.querySelector(".once").disabled,
            })),
            quick: shown("quick"),
            said: shown("once-result"),
        };
    })()`);
}

// Refuses the page's popup, then grants "allow once" for it in the panel and checks what the
// panel says; `picture` names the panel's screenshots (before and after).
async function allowOnceInPanel({ page, driver, keepPicture }, { button, address, blank, picture }) {
    await page.click(button);
    const tabId = await until("the page's tab", () => driver.tabOf(page));
    const panel = await driver.openPanel(page, tabId);
    const before = await until("the refused popup in the panel", async () => {
        const shown = await readOnce(panel);
        return shown.rows.length === 1 && shown;
    });
    assert.deepEqual(before.rows, [{ address, openable: !blank, once: "允许一次", onceEnabled: true }]);
    // "Open" cannot give the page its window: the panel says so and names the quicker ways.
    assert.ok(before.quick.includes("“打开”的新标签页与网页没有联系"), before.quick);
    assert.ok(before.quick.includes(`按住 ${SUSPEND_KEY} 再点一次`), before.quick);
    assert.equal(before.quick.includes("网页自己写出的窗口"), blank, before.quick);
    assert.equal(before.said, null);
    await keepPicture(panel, picture);

    await panel.click("#popups li:first-child .once");
    const after = await until("the panel to say it is allowed", async () => {
        const shown = await readOnce(panel);
        return shown.said && shown;
    });
    assert.ok(after.said.startsWith("已允许一次：再点一次网页上的按钮"), after.said);
    assert.deepEqual(
        after.rows.map((row) => [row.once, row.onceEnabled]),
        [["已允许一次", false]],
    );
    await keepPicture(panel, `${picture}-granted`);
    await panel.close();
    await sleep(FRAMES_HEAR_MS);
    return tabId;
}

// The windows pages opened since `since`, once the browser has had time to show them all.
async function windowsSince(driver, since) {
    await sleep(SETTLE_MS);
    return driver.popupsSince(since);
}

// Another tab of the same site, meanwhile: its popup is refused, the allowance is not its.
async function otherTabRefused({ driver, site, id }) {
    const other = await driver.open(otherTab(site, id));
    try {
        await other.click("#popup");
        await sleep(SETTLE_MS);
        assert.deepEqual(
            await other.evaluate("window.velmoraReturned"),
            ["null"],
            "the other tab's window.open",
        );
    } finally {
        await other.close();
    }
}

export const ALLOW_ONCE_CASES = [
    {
        id: "once-signin",
        name: 'the panel\'s "allow once": a sign-in window opens with its opener and answers the page, once; nothing kept, nothing reported',
        page: signIn,
        act: async (ctx) => {
            const { id, page, site, driver, velmora } = ctx;
            const listBefore = velmora.allowedFile();
            const since = Date.now();
            await allowOnceInPanel(ctx, {
                button: "#signin",
                address: provider(site, id, 0),
                blank: false,
                picture: "panel-allow-once",
            });
            await otherTabRefused(ctx);

            await page.activate();
            await page.click("#signin");
            const answered = await until("the provider's answer to its opener", async () => {
                const got = await page.evaluate("window.velmoraSignedIn");
                return got.length > 0 && got;
            });
            assert.deepEqual(answered, [{ signedIn: "user", name: "velmora-signin" }]);
            // The provider closes itself once it has answered; then the next click is refused.
            const opened = await until("the provider window to close itself", () => {
                const windows = driver.popupsSince(since);
                return windows.length > 0 && windows.every((w) => w.destroyedAt !== null) && windows;
            });
            assert.equal(opened.length, 1, JSON.stringify(opened));
            await page.click("#signin");
            assert.deepEqual(velmora.allowedFile(), listBefore, "WhiteList.txt");
        },
        popups: [
            { fate: "refused", url: (site, id) => provider(site, id, 0) },
            { fate: "refused", url: (site, id) => `${site.a}/popup/${id}-other/0` },
            // Closed by itself, after its answer reached the page.
            "closed",
            { fate: "refused", url: (site, id) => provider(site, id, 2) },
        ],
        returned: ["null", "window", "null"],
        reports: (site, id) => [
            provider(site, id, 0),
            `${site.a}/popup/${id}-other/0`,
            provider(site, id, 2),
        ],
    },
    {
        id: "once-print",
        name: 'the panel\'s "allow once" with Velmora not running: a print window the page writes itself opens, once',
        velmora: "absent",
        page: printPage,
        act: async (ctx) => {
            const { id, page, site, driver, velmora } = ctx;
            const listBefore = velmora.allowedFile();
            // The host looks for Velmora every 200 ms: a report it took before it saw Velmora
            // gone went into the record, where Velmora's next start clears it unread.
            await sleep(VELMORA_POLL_MS);
            const since = Date.now();
            await allowOnceInPanel(ctx, {
                button: "#print",
                address: printPage(site, id),
                blank: true,
                picture: "panel-allow-once-print",
            });
            await otherTabRefused(ctx);

            await page.activate();
            await page.click("#print");
            assert.deepEqual(await page.evaluate("window.velmoraPrinted"), [`receipt ${id}`]);
            // The window stays as the page wrote it, past any close of the extension's.
            const opened = await windowsSince(driver, since);
            assert.equal(opened.length, 1, JSON.stringify(opened));
            assert.equal(opened[0].destroyedAt, null, "the print window was closed");
            assert.equal(
                await page.evaluate("window.velmoraPrintWindow.document.body.textContent"),
                `receipt ${id}`,
            );
            // The page closes it, as a page does once it has printed.
            await page.evaluate("window.velmoraPrintWindow.close()");
            await until("the print window to close", () => driver.popupsSince(since)[0].destroyedAt !== null);
            await page.click("#print");
            assert.deepEqual(velmora.allowedFile(), listBefore, "WhiteList.txt");
        },
        popups: [
            "refused",
            { fate: "refused", url: (site, id) => `${site.a}/popup/${id}-other/0` },
            // Closed by its page, once the test saw it open and written.
            "closed",
            "refused",
        ],
        returned: ["null", "window", "null"],
        // A window the page writes itself is reported as the page's address.
        reports: (site, id) => [printPage(site, id), `${site.a}/popup/${id}-other/0`, printPage(site, id)],
    },
];
