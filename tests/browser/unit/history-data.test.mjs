import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { dayList, reportsOf, search, summarize, weekStart } from "../../../browser/extension/history-data.js";

const answer = (rows) => ({ type: "history", status: "read", today: "2026-12-19", days: 30, reports: rows });

describe("the days of the history", () => {
    test("the days end with today, across a month's and a year's end and a leap day", () => {
        assert.deepEqual(dayList("2026-12-19", 3), ["2026-12-17", "2026-12-18", "2026-12-19"]);
        assert.deepEqual(dayList("2027-01-01", 2), ["2026-12-31", "2027-01-01"]);
        assert.deepEqual(dayList("2024-03-01", 2), ["2024-02-29", "2024-03-01"]);
        assert.equal(dayList("2026-12-19", 30).length, 30);
        assert.equal(dayList("2026-12-19", 30)[0], "2026-11-20");
        // Days counted in calendar days: a change of clocks moves none of them.
        assert.deepEqual(dayList("2026-03-30", 3), ["2026-03-28", "2026-03-29", "2026-03-30"]);
        assert.deepEqual(dayList("2026-10-26", 3), ["2026-10-24", "2026-10-25", "2026-10-26"]);
    });

    test("a date that is none has no days", () => {
        for (const today of ["", "2026-02-30", "2026-13-01", "19.12.2026", undefined])
            assert.deepEqual(dayList(today, 30), [], String(today));
    });

    test("weeks begin on Monday", () => {
        const cases = [
            ["2026-12-14", "2026-12-14"], // a Monday
            ["2026-12-19", "2026-12-14"], // Saturday
            ["2026-12-20", "2026-12-14"], // Sunday
            ["2027-01-01", "2026-12-28"], // across the year
            ["1970-01-01", "1969-12-29"],
        ];
        for (const [date, monday] of cases) assert.equal(weekStart(date), monday, date);
    });
});

describe("the host's answer taken in", () => {
    test("rows become reports with their site and the address as shown", () => {
        const [report] = reportsOf(answer([["2026-12-19", "08:00:00", "http://ads.example:8080/%E4%B8%AD"]]));
        assert.deepEqual(report, {
            date: "2026-12-19",
            time: "08:00:00",
            address: "http://ads.example:8080/%E4%B8%AD",
            site: "ads.example",
            shown: "http://ads.example:8080/中",
        });
    });

    test("rows of the wrong shape are left out, and an answer without reports has none", () => {
        const rows = [
            ["2026-12-19", "08:00:00"],
            ["2026-12-19", "08:00:00", 5],
            "http://x.example/",
            null,
            ["2026-12-19", "08:00:00", "http://ok.example/"],
        ];
        assert.deepEqual(
            reportsOf(answer(rows)).map((r) => r.address),
            ["http://ok.example/"],
        );
        for (const none of [undefined, null, { status: "missing" }, { reports: "x" }])
            assert.deepEqual(reportsOf(none), []);
    });

    test("an address that is no web address has no site", () => {
        const sites = reportsOf(
            answer([
                ["", "", "about:blank"],
                ["", "", "not an address"],
                ["", "", "https://中文.example/x"],
            ]),
        ).map((r) => r.site);
        assert.deepEqual(sites, ["", "", "xn--fiq228c.example"]);
    });
});

describe("what the page counts", () => {
    const row = (date, host, path = "") => [date, "12:00:00", `http://${host}/${path}`];
    const reports = reportsOf(
        answer([
            row("2026-12-19", "a.example"),
            row("2026-12-19", "b.example"),
            row("2026-12-18", "a.example"),
            row("2026-12-14", "a.example"), // Monday: this week
            row("2026-12-13", "c.example"), // Sunday: last week
            row("2026-11-20", "c.example"), // the first of the 30 days
            row("2026-11-19", "c.example"), // before them
            row("2027-01-05", "d.example"), // a clock that was wrong
            ["", "07:00:00", "http://b.example/undated"],
        ]),
    );
    const summary = summarize(reports, "2026-12-19", 30);

    test("per day over the days, today and this week", () => {
        assert.equal(summary.days.length, 30);
        const counts = Object.fromEntries(
            summary.days.filter((d) => d.count > 0).map((d) => [d.date, d.count]),
        );
        assert.deepEqual(counts, {
            "2026-11-20": 1,
            "2026-12-13": 1,
            "2026-12-14": 1,
            "2026-12-18": 1,
            "2026-12-19": 2,
        });
        assert.equal(summary.today, 2);
        assert.equal(summary.week, 4);
        assert.equal(summary.total, 9);
        assert.equal(summary.undated, 1);
    });

    test("the sites stopped most, ties by name, as many as asked", () => {
        assert.deepEqual(summary.sites, [
            { site: "a.example", count: 3 },
            { site: "c.example", count: 3 },
            { site: "b.example", count: 2 },
            { site: "d.example", count: 1 },
        ]);
        assert.deepEqual(
            summarize(reports, "2026-12-19", 30, 2).sites.map((s) => s.site),
            ["a.example", "c.example"],
        );
    });

    test("nothing to count", () => {
        const empty = summarize([], "2026-12-19", 30);
        assert.equal(empty.days.length, 30);
        assert.ok(empty.days.every((d) => d.count === 0));
        assert.deepEqual([empty.today, empty.week, empty.total, empty.sites], [0, 0, 0, []]);
        const noDay = summarize(reports, "", 30);
        assert.deepEqual([noDay.days, noDay.today, noDay.week], [[], 0, 0]);
    });
});

describe("the search", () => {
    const reports = reportsOf(
        answer([
            ["2026-12-19", "08:00:02", "http://shop.example/%E5%B9%BF%E5%91%8A/1"],
            ["2026-12-19", "08:00:01", "http://news.example/中文/2"],
            ["2026-12-19", "08:00:00", "http://Ads.Example/x"],
        ]),
    );
    const found = (query) => search(reports, query).map((r) => r.time);

    test("finds a Chinese address as written and as the browser escapes it", () => {
        assert.deepEqual(found("中文"), ["08:00:01"]);
        assert.deepEqual(found("广告"), ["08:00:02"]);
        assert.deepEqual(found("%e5%b9%bf"), ["08:00:02"]);
    });

    test("in either case, every word, in the order newest first", () => {
        assert.deepEqual(found("ads.example"), ["08:00:00"]);
        assert.deepEqual(found("EXAMPLE"), ["08:00:02", "08:00:01", "08:00:00"]);
        assert.deepEqual(found("news 2"), ["08:00:01"]);
        assert.deepEqual(found("news 3"), []);
        assert.deepEqual(found("   "), ["08:00:02", "08:00:01", "08:00:00"]);
    });

    test("a query is text, never a pattern", () => {
        assert.deepEqual(found(".*"), []);
        assert.deepEqual(found("("), []);
    });
});
