// The end-to-end cases of tab-unders, for the shared table (see cases.mjs for the driver's
// interface): a page that sends its own tab to another site behind a window it opened, or
// tried to open, in the user's click. The tab-under is refused before any request leaves and
// reported as the address the tab was to be sent to; the user's tab stays, or follows the
// link they clicked. The controls send the tab to another site with no window: they go on.
import assert from "node:assert/strict";

import { readPanel } from "./panel-driver.mjs";
import { sleep, until } from "./runner.mjs";
import { adOf, clickedOf } from "./tab-under-pages.mjs";

const pageOf =
    (name, query = "") =>
    (site, id) =>
        `${site.a}/tab-under/${name}?case=${id}${query}`;
const ad = (site, id) => adOf(site.b, id);
const refusedAd = { fate: "refused", url: ad };

// Where the page's tab is; "" while it is between documents.
const locationOf = (page) => page.evaluate("location.href").catch(() => "");

async function landsOn(page, address) {
    let last;
    await until(`the tab at ${address}`, async () => {
        last = await locationOf(page);
        return last === address;
    }).catch((error) => {
        throw new Error(`${error.message}; it is at ${last}`);
    });
}

// The tab stays where it is for a while after the click: longer than the page's own delay.
async function staysOn(page, address, ms) {
    await sleep(ms);
    assert.equal(await locationOf(page), address, "the user's tab");
}

const linkCases = ["href", "replace", "assign"].flatMap((how) =>
    [0, 50, 500].map((after) => ({
        id: `tab-under-${how}-${after}`,
        name: `a same-tab link made into a new tab while the tab is sent away (${how}, after ${after} ms): the tab follows the link, the redirect is refused and reported`,
        page: pageOf("link.html", `&how=${how}&after=${after}`),
        act: async ({ page, site, id }) => {
            await page.click("#link");
            await landsOn(page, `${site.a}${clickedOf(id)}`);
        },
        popups: [refusedAd],
        reports: (site, id) => [ad(site, id)],
    })),
);

export const TAB_UNDER_CASES = [
    ...linkCases,
    {
        id: "tab-under-blank-link",
        name: "a user's new-tab link whose handler sends the tab away: the new tab stays, the redirect is refused and reported",
        page: pageOf("blank-link.html", "&after=50"),
        act: async ({ page }) => {
            await page.click("#link");
            await staysOn(page, page.url, 600);
        },
        popups: [{ fate: "open", url: (site, id) => `${site.a}/landing/new-tab/${id}` }, refusedAd],
        reports: (site, id) => [ad(site, id)],
    },
    {
        id: "tab-under-copy",
        name: "a click anywhere that opens a copy of the page and sends the tab away: both refused, one report of the redirect, on the badge and in the panel",
        page: pageOf("copy.html"),
        act: async ({ page, site, id, driver }) => {
            await page.click("#anywhere");
            // Past the time the copy's own report waits for the redirect.
            await staysOn(page, page.url, 3500);
            const tabId = await until("the page's tab", () => driver.tabOf(page));
            assert.equal(await driver.badge(tabId), "1");
            const panel = await driver.openPanel(page, tabId);
            const shown = await readPanel(panel);
            await panel.close();
            assert.deepEqual(
                shown.popups.map((p) => p.address),
                [ad(site, id)],
            );
        },
        popups: ["refused", refusedAd],
        reports: (site, id) => [ad(site, id)],
    },
    {
        id: "tab-under-suspended",
        name: "the suspend key held keeps a tab-under as it keeps a popup",
        page: pageOf("copy.html"),
        act: async ({ page, site, id }) => {
            await page.keyDown("Shift");
            await page.click("#anywhere");
            await page.keyUp("Shift");
            await landsOn(page, ad(site, id));
        },
        popups: [{ fate: "open", url: pageOf("copy.html") }],
        reports: () => [],
    },
    {
        id: "tab-under-opener",
        name: "a window that sends its opener away: the window stays, the opener's redirect is refused and reported",
        page: pageOf("opener.html"),
        act: async ({ page }) => {
            await page.click("#link");
            await staysOn(page, page.url, 1000);
        },
        popups: [{ fate: "open", url: pageOf("navigates-opener.html") }, refusedAd],
        reports: (site, id) => [ad(site, id)],
    },
    ...[
        ["pay", "a button that sends the tab to another site, no window", "#pay", "pay"],
        ["own-link", "the user's own link to another site", "#own-link", "own-link"],
        ["own-submit", "the user's own form submit to another site", "#own-submit", "own-form"],
    ].map(([name, what, control, landing]) => ({
        id: `tab-under-control-${name}`,
        name: `${what} goes on, nothing reported`,
        page: pageOf("controls.html"),
        act: async ({ page, site, id }) => {
            await page.click(control);
            const query = name === "own-submit" ? "?q=1" : "";
            await landsOn(page, `${site.b}/landing/${landing}/${id}${query}`);
        },
        popups: [],
        reports: () => [],
    })),
    {
        id: "tab-under-control-same-site",
        name: "a new-tab link whose handler sends the tab within its own site goes on, nothing reported",
        page: pageOf("controls.html"),
        act: async ({ page, site, id }) => {
            await page.click("#same-site");
            await landsOn(page, `${site.a}/landing/home/${id}`);
        },
        popups: [{ fate: "open", url: (site, id) => `${site.a}/landing/new-tab/${id}` }],
        reports: () => [],
    },
];
