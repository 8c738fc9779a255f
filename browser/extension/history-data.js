// What the history page shows, made from the host's answer: the popups stopped per day, the
// totals of today and of this week, the sites stopped most, and the reports a search finds.
// Pure, so that the page and its tests count the same way. Dates are the host's local dates
// ("YYYY-MM-DD"), counted as calendar days so that no change of clocks moves a day.
import { displayAddress } from "./address-text.js";
import { siteOf } from "./tab-popups.js";

const DAY_MS = 24 * 60 * 60 * 1000;

function dayNumber(date) {
    const match = /^(\d{4})-(\d\d)-(\d\d)$/.exec(String(date ?? ""));
    if (!match) return null;
    const [year, month, day] = match.slice(1).map(Number);
    const ms = Date.UTC(year, month - 1, day);
    const back = new Date(ms);
    // Not 2026-02-30 taken as March.
    if (back.getUTCFullYear() !== year || back.getUTCMonth() !== month - 1 || back.getUTCDate() !== day)
        return null;
    return Math.round(ms / DAY_MS);
}

const dateOf = (number) => new Date(number * DAY_MS).toISOString().slice(0, 10);

// The `count` dates that end with `today`, oldest first; none for a date that is none.
export function dayList(today, count) {
    const last = dayNumber(today);
    if (last === null || !(count > 0)) return [];
    return Array.from({ length: count }, (_, i) => dateOf(last - count + 1 + i));
}

// Monday of the week of `date` (weeks begin on Monday here).
export function weekStart(date) {
    const number = dayNumber(date);
    if (number === null) return null;
    // Day 0 (1970-01-01) was a Thursday.
    return dateOf(number - ((number + 3) % 7));
}

// The host's answer as the page uses it: reports as { date, time, address, site, shown }.
export function reportsOf(answer) {
    const rows = Array.isArray(answer?.reports) ? answer.reports : [];
    return rows
        .filter((row) => Array.isArray(row) && row.length === 3 && row.every((v) => typeof v === "string"))
        .map(([date, time, address]) => ({
            date,
            time,
            address,
            site: siteOf(address),
            shown: displayAddress(address),
        }));
}

// The counts the page draws. `topSites` of the sites stopped most, ties by name.
export function summarize(reports, today, days, topSites = 10) {
    const dates = dayList(today, days);
    const perDay = new Map(dates.map((date) => [date, 0]));
    const monday = weekStart(today);
    let week = 0;
    let undated = 0;
    const sites = new Map();
    for (const report of reports) {
        if (perDay.has(report.date)) perDay.set(report.date, perDay.get(report.date) + 1);
        if (report.date === "") undated += 1;
        else if (monday !== null && report.date >= monday && report.date <= today) week += 1;
        if (report.site) sites.set(report.site, (sites.get(report.site) ?? 0) + 1);
    }
    return {
        days: dates.map((date) => ({ date, count: perDay.get(date) })),
        today: perDay.get(today) ?? 0,
        week,
        total: reports.length,
        undated,
        sites: [...sites]
            .map(([site, count]) => ({ site, count }))
            .sort((a, b) => b.count - a.count || (a.site < b.site ? -1 : a.site > b.site ? 1 : 0))
            .slice(0, topSites),
    };
}

// The reports whose address, as written or as shown, holds every word of `query`, in either
// case; all of them for an empty query.
export function search(reports, query) {
    const words = String(query ?? "")
        .toLowerCase()
        .split(/\s+/)
        .filter(Boolean);
    if (words.length === 0) return reports;
    return reports.filter((report) => {
        const text = `${report.address}\n${report.shown}`.toLowerCase();
        return words.every((word) => text.includes(word));
    });
}
