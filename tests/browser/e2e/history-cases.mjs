// The history page's cases, played with the shared table: a prepared Log.txt of 40 days takes
// the place of Velmora's own for the length of a case, and the page, reached from the panel's
// "历史" as a user reaches it, must show its days, its sites and its reports.
import assert from "node:assert/strict";
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";

import { until } from "./runner.mjs";

const DAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const MONTHS = [
    "January",
    "February",
    "March",
    "April",
    "May",
    "June",
    "July",
    "August",
    "September",
    "October",
    "November",
    "December",
];
const two = (n) => String(n).padStart(2, "0");
// The local day `ago` days before today, at noon, clear of any change of clocks.
const dayBefore = (ago) => {
    const now = new Date();
    return new Date(now.getFullYear(), now.getMonth(), now.getDate() - ago, 12);
};
const header = (d) => `${DAYS[d.getDay()]}, ${MONTHS[d.getMonth()]} ${two(d.getDate())}, ${d.getFullYear()}`;
const isoDate = (d) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;

// 中文 and 广告 as Log.txt holds them, one character a byte (code page 936: D6D0 CEC4, B9E3 B8E6).
const CHINESE_SHOWN = "http://news.example/广告/中文";
const MARKUP = 'http://markup.example/"><img src=x onerror="document.title=1">';
const CHINESE_LOGGED = "http://news.example/\xB9\xE3\xB8\xE6/\xD6\xD0\xCE\xC4";

// The prepared history, as the days it must count: every day pop.example, every second day
// ads.example, every third track.example; days 30 to 39 back only old.example, which the
// page's 30 days leave out. Yesterday's run goes on past midnight without a header, so its
// last report is today's; today's own run has the Chinese address.
export function preparedHistory() {
    const lines = [];
    const expected = []; // { date, site, shown } of the 30 days
    for (let ago = 39; ago >= 0; ago--) {
        const day = dayBefore(ago);
        lines.push(header(day));
        const sites =
            ago >= 30
                ? ["old.example", "old.example", "old.example"]
                : [
                      "pop.example",
                      ...(ago % 2 === 0 ? ["ads.example"] : []),
                      ...(ago % 3 === 0 ? ["track.example"] : []),
                  ];
        sites.forEach((site, i) => {
            lines.push(`[10:00:0${i}] killed : http://${site}/${ago}/${i}`);
            if (ago < 30) expected.push({ date: isoDate(day), site, shown: `http://${site}/${ago}/${i}` });
        });
        if (ago === 2) {
            // Markup in an address is the page's text, never the history page's markup.
            lines.push(`[11:00:00] killed : ${MARKUP}`);
            expected.push({ date: isoDate(day), site: "markup.example", shown: MARKUP });
        }
        if (ago === 1) {
            lines.push("[23:59:50] killed : http://late.example/night");
            lines.push("[00:00:10] killed : http://late.example/morning");
            expected.push({ date: isoDate(day), site: "late.example", shown: "http://late.example/night" });
            expected.push({
                date: isoDate(dayBefore(0)),
                site: "late.example",
                shown: "http://late.example/morning",
            });
        }
    }
    lines.push(`[10:30:00] killed : ${CHINESE_LOGGED}`);
    expected.push({ date: isoDate(dayBefore(0)), site: "news.example", shown: CHINESE_SHOWN });
    return { text: lines.map((l) => `${l}\r\n`).join(""), expected };
}

function expectedCounts(expected) {
    const perDay = new Map();
    for (let ago = 29; ago >= 0; ago--) perDay.set(isoDate(dayBefore(ago)), 0);
    const sites = new Map();
    for (const { date, site } of expected) {
        perDay.set(date, perDay.get(date) + 1);
        sites.set(site, (sites.get(site) ?? 0) + 1);
    }
    const sinceMonday = (dayBefore(0).getDay() + 6) % 7;
    let week = 0;
    for (let ago = 0; ago <= sinceMonday; ago++) week += perDay.get(isoDate(dayBefore(ago)));
    return {
        bars: [...perDay],
        today: perDay.get(isoDate(dayBefore(0))),
        week,
        span: expected.length,
        sites: [...sites].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1)),
    };
}

// What the history page shows, as text.
export function readHistory(page) {
    return page.evaluate(`(() => {
        const text = (id) => document.getElementById(id).hidden ? null : document.getElementById(id).textContent;
        return {
            bars: [...document.querySelectorAll("#chart rect.bar")].map((bar) => [bar.dataset.date, Number(bar.dataset.count)]),
            today: Number(text("today")),
            week: Number(text("week")),
            span: Number(text("span")),
            sites: [...document.querySelectorAll("#sites tbody tr")].map((row) => [row.cells[0].textContent, Number(row.cells[1].textContent)]),
            allow: Object.fromEntries([...document.querySelectorAll("#sites tbody tr")].map((row) => {
                const button = row.querySelector(".allow");
                const said = row.querySelector(".said");
                return [row.dataset.site, { label: button.textContent, enabled: !button.disabled, said: said ? said.textContent : null }];
            })),
            found: text("found"),
            reports: [...document.querySelectorAll("#reports li")].map((item) => ({
                when: item.querySelector(".when").textContent,
                address: item.querySelector(".address").textContent,
            })),
            note: text("note"),
            markup: document.querySelectorAll("main img, main b").length,
        };
    })()`);
}

const search = (page, query) =>
    page.evaluate(`(() => {
        const box = document.getElementById("search");
        box.value = ${JSON.stringify(query)};
        box.dispatchEvent(new Event("input"));
        return true;
    })()`);

// The history page, opened from the panel of the page's tab.
async function openHistory(driver, page, tabId) {
    const panel = await driver.openPanel(page, tabId);
    const address = `${await panel.evaluate("location.origin")}/history.html`;
    await panel.click("#history");
    const history = await driver.adoptTab(address);
    await until("the history page", () =>
        history.evaluate("document.body?.dataset.ready === '1'").catch(() => false),
    );
    // The panel closes itself once the tab is open; in Firefox it may be a tab still.
    await panel.close().catch(() => {});
    return history;
}

// Velmora's own Log.txt for the length of `work`, the prepared one in its place.
async function withLog(velmora, text, work) {
    const file = path.join(velmora.installDir, "Log.txt");
    const own = existsSync(file) ? readFileSync(file) : null;
    writeFileSync(file, text, "latin1");
    try {
        return await work();
    } finally {
        if (own) writeFileSync(file, own);
        else rmSync(file, { force: true });
    }
}

const popup = (site, id, n) => `${site.a}/popup/${id}/${n}`;

export const HISTORY_CASES = [
    {
        id: "history",
        name: 'the panel\'s "历史" shows a prepared 40-day Log.txt by day and by site, the search finds a Chinese address, "总是允许此网站" writes the site as the panel does',
        page: (site, id) => `${site.a}/opener.html?case=${id}`,
        act: async ({ page, driver, velmora, keepPicture, waitForReports, waitForSettings }) => {
            // A refused popup gives the page's tab its panel; its report lands in Velmora's own
            // Log.txt before the prepared one takes its place.
            await page.click("#popup");
            const tabId = await until("the page's tab", () => driver.tabOf(page));
            await waitForReports(1);

            const { text, expected } = preparedHistory();
            const counts = expectedCounts(expected);
            const before = velmora.allowedFile();
            await withLog(velmora, text, async () => {
                const history = await openHistory(driver, page, tabId);
                try {
                    const shown = await readHistory(history);
                    assert.deepEqual(shown.bars, counts.bars, "the bars, one a day for 30 days");
                    assert.deepEqual(
                        [shown.today, shown.week, shown.span],
                        [counts.today, counts.week, counts.span],
                        "today, this week, the 30 days",
                    );
                    assert.deepEqual(shown.sites, counts.sites, "the sites stopped most");
                    assert.ok(!shown.sites.some(([site]) => site === "old.example"));
                    assert.equal(shown.found, `共 ${expected.length} 条记录。`);
                    assert.deepEqual(shown.reports[0], {
                        when: `${isoDate(dayBefore(0))} 10:30:00`,
                        address: CHINESE_SHOWN,
                    });
                    assert.equal(shown.note, null);
                    await keepPicture(history, "history");

                    await search(history, "中文");
                    const found = await readHistory(history);
                    assert.equal(found.found, "找到 1 条记录。");
                    assert.deepEqual(found.reports, [
                        { when: `${isoDate(dayBefore(0))} 10:30:00`, address: CHINESE_SHOWN },
                    ]);
                    await search(history, "onerror");
                    const markup = await readHistory(history);
                    assert.deepEqual(
                        markup.reports.map((r) => r.address),
                        [MARKUP],
                    );
                    assert.equal(markup.markup, 0, "elements made from an address");
                    await search(history, "late.example");
                    assert.deepEqual(
                        (await readHistory(history)).reports.map((r) => r.when),
                        [`${isoDate(dayBefore(0))} 00:00:10`, `${isoDate(dayBefore(1))} 23:59:50`],
                        "the report past midnight is the next day's",
                    );

                    assert.deepEqual(shown.allow["track.example"], {
                        label: "总是允许此网站",
                        enabled: true,
                        said: null,
                    });
                    const allow = '#sites tr[data-site="track.example"] .allow';
                    // A trusted click lands only on what the window shows.
                    await history.evaluate(
                        `document.querySelector('${allow}').scrollIntoView({ block: "center" })`,
                    );
                    await history.click(allow);
                    const said = await until(
                        "the page's answer",
                        async () => (await readHistory(history)).allow["track.example"]?.said,
                    );
                    assert.equal(said, "已将 track.example 加入允许列表。");
                    assert.deepEqual(velmora.allowedFile(), [...before, "track.example"]);
                    await until(
                        "the row to show it allowed",
                        async () =>
                            (await readHistory(history)).allow["track.example"].label === "已在允许列表中",
                    );
                } finally {
                    await history.close();
                }
            });
            // The list as the later cases expect it.
            velmora.setAllowed(before);
            await waitForSettings((s) => !s.allowed.includes("track.example"));
        },
        popups: ["refused"],
        reports: (site, id) => [popup(site, id, 0)],
    },
];
