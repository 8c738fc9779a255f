// The history page: Log.txt as the host reads it, at a glance. The popups stopped per day as
// bars, today's and this week's totals, the sites stopped most (each to be allowed for good,
// as the panel allows a page's site) and every report with a search. What the host sent
// lives in this page only and goes with it; addresses come from web pages and are only ever
// set as text.
import "./adapter.js";
import "./decision.js";
import { reportsOf, search, summarize } from "./history-data.js";

const { api } = globalThis.velmoraAdapter;
const { normalizeSettings, isAllowed } = globalThis.velmoraDecision;

// Rows of the list drawn at a time: a search narrows a long history down.
const LISTED = 500;
const SVG = "http://www.w3.org/2000/svg";

const STATUS_NOTES = {
    missing: "还没有历史纪录：Velmora 的数据文件夹中没有 Log.txt。",
    unreadable: "无法读取 Log.txt：它不是普通文件，或没有读取权限。",
    "no-folder": "Velmora 还没有登记数据文件夹，所以没有历史纪录。",
    "no-host": "无法连接 Velmora（velmora-host 没有安装或无法启动），读不到历史纪录。",
    "no-answer": "Velmora 没有回应，读不到历史纪录。请稍后点“刷新”。",
};
const ALLOW_RESULTS = {
    added: (site) => `已将 ${site} 加入允许列表。`,
    present: (site) => `允许列表中已有 ${site}。`,
    full: () => "允许列表已满（99 条），未能加入。",
    failed: () => "未能写入允许列表。",
    "no-host": () => "无法连接 Velmora，未能加入允许列表。",
    "no-answer": () => "Velmora 没有回应，未能加入允许列表。",
};

const $ = (id) => document.getElementById(id);
const view = { answer: null, reports: [], summary: null, settings: null, said: new Map() };

function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
}

function svg(tag, attributes, text) {
    const made = document.createElementNS(SVG, tag);
    for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, String(value));
    if (text !== undefined) made.textContent = text;
    return made;
}

// A step for the count axis that gives at most five lines: 1, 2, 5, 10, 20, 50, ...
function axisStep(most) {
    for (let step = 1; ; step *= 10) {
        for (const factor of [1, 2, 5]) if (most / (step * factor) <= 5) return step * factor;
    }
}

function drawChart(days, today) {
    const width = 760;
    const height = 220;
    const left = 36;
    const bottom = 28;
    const top = 18;
    const plotHeight = height - top - bottom;
    const most = Math.max(1, ...days.map((d) => d.count));
    const step = axisStep(most);
    const ceiling = Math.ceil(most / step) * step;
    const slot = (width - left - 8) / Math.max(1, days.length);
    const chart = svg("svg", {
        viewBox: `0 0 ${width} ${height}`,
        role: "img",
        "aria-label": `近 ${days.length} 天每天拦截的弹出窗口`,
    });
    for (let value = 0; value <= ceiling; value += step) {
        const y = top + plotHeight - (value / ceiling) * plotHeight;
        chart.append(
            svg("line", { x1: left, x2: width - 8, y1: y, y2: y, class: value === 0 ? "axis" : "grid" }),
            svg("text", { x: left - 6, y: y + 4, "text-anchor": "end" }, String(value)),
        );
    }
    days.forEach((day, i) => {
        const x = left + i * slot;
        const barHeight = (day.count / ceiling) * plotHeight;
        const bar = svg("rect", {
            x: x + slot * 0.15,
            y: top + plotHeight - barHeight,
            width: slot * 0.7,
            height: barHeight,
            class: day.date === today ? "bar today" : "bar",
            "data-date": day.date,
            "data-count": day.count,
        });
        bar.append(svg("title", {}, `${day.date}：${day.count} 个`));
        chart.append(bar);
        if (day.count > 0)
            chart.append(
                svg(
                    "text",
                    { x: x + slot / 2, y: top + plotHeight - barHeight - 4, "text-anchor": "middle" },
                    String(day.count),
                ),
            );
        // Every fifth day named, counted back from today, which is always named.
        if ((days.length - 1 - i) % 5 === 0) {
            const label =
                day.date === today
                    ? "今天"
                    : `${Number(day.date.slice(5, 7))}月${Number(day.date.slice(8))}日`;
            chart.append(svg("text", { x: x + slot / 2, y: height - 8, "text-anchor": "middle" }, label));
        }
    });
    $("chart").replaceChildren(chart);
}

function siteRow({ site, count }) {
    const row = element("tr");
    row.dataset.site = site;
    const action = element("td", "action");
    const allow = element("button", "allow");
    allow.type = "button";
    const allowed = isAllowed(normalizeSettings(view.settings).allowed, [`http://${site}/`]);
    allow.textContent = allowed ? "已在允许列表中" : "总是允许此网站";
    allow.disabled = allowed || view.said.get(site) === "busy";
    allow.title = `以后不再拦截 ${site} 的弹出窗口`;
    allow.addEventListener("click", () => allowSite(site));
    action.append(allow);
    const said = view.said.get(site);
    if (said && said !== "busy") {
        const line = element("span", said.ok ? "said" : "said failed", said.text);
        action.append(line);
    }
    row.append(element("td", "site", site), element("td", "count", String(count)), action);
    return row;
}

function drawSites() {
    const sites = view.summary?.sites ?? [];
    $("sites").tBodies[0].replaceChildren(...sites.map(siteRow));
    $("sites").hidden = sites.length === 0;
    $("no-sites").hidden = sites.length > 0;
}

function reportItem(report) {
    const item = element("li");
    const when = report.date ? `${report.date} ${report.time}` : `日期不明 ${report.time}`;
    const address = element("span", "address", report.shown);
    address.title = report.address;
    item.append(element("span", "when", when), address);
    return item;
}

function drawReports() {
    const found = search(view.reports, $("search").value);
    const query = $("search").value.trim();
    $("found").textContent = query ? `找到 ${found.length} 条记录。` : `共 ${found.length} 条记录。`;
    $("reports").replaceChildren(...found.slice(0, LISTED).map(reportItem));
    const more = $("more");
    more.hidden = found.length <= LISTED;
    more.textContent = `只列出最新的 ${LISTED} 条，其余 ${found.length - LISTED} 条请用搜索找出。`;
}

function drawNote() {
    const answer = view.answer ?? {};
    const notes = [];
    if (STATUS_NOTES[answer.status]) notes.push(STATUS_NOTES[answer.status]);
    if (answer.cut) notes.push(`历史纪录很长，这里只有最近的 ${view.reports.length} 条。`);
    if (view.summary?.undated > 0)
        notes.push(
            `有 ${view.summary.undated} 条记录写在 Log.txt 的第一个日期之前，日期不明，不计入每天的数目。`,
        );
    const note = $("note");
    note.textContent = notes.join(" ");
    note.hidden = notes.length === 0;
}

function draw() {
    const answer = view.answer ?? {};
    const days = Number.isInteger(answer.days) && answer.days > 0 ? answer.days : 30;
    const today = typeof answer.today === "string" ? answer.today : "";
    view.summary = summarize(view.reports, today, days);
    const inSpan = view.summary.days.reduce((sum, day) => sum + day.count, 0);
    $("today").textContent = String(view.summary.today);
    $("week").textContent = String(view.summary.week);
    $("span-label").textContent = `近 ${days} 天`;
    $("span").textContent = String(inSpan);
    $("chart-title").textContent = `近 ${days} 天每天拦截的弹出窗口`;
    drawChart(view.summary.days, today);
    drawSites();
    drawReports();
    drawNote();
}

async function load() {
    $("reload").disabled = true;
    let answer;
    try {
        answer = await api.runtime.sendMessage({ type: "history" });
    } catch {
        answer = { status: "no-answer" };
    }
    view.answer = answer && typeof answer === "object" ? answer : { status: "no-answer" };
    view.reports = reportsOf(view.answer);
    view.said.clear();
    draw();
    $("reload").disabled = false;
    document.body.dataset.ready = "1";
}

async function allowSite(site) {
    view.said.set(site, "busy");
    drawSites();
    let result = "no-answer";
    try {
        ({ result } = await api.runtime.sendMessage({ type: "allow-site", host: site }));
    } catch {
        // The worker went away meanwhile.
    }
    const ok = result === "added" || result === "present";
    view.said.set(site, { ok, text: (ALLOW_RESULTS[result] ?? ALLOW_RESULTS.failed)(site) });
    drawSites();
}

async function start() {
    const local = await api.storage.local.get("settings");
    view.settings = local.settings ?? null;
    api.storage.onChanged.addListener((changes, area) => {
        if (area === "local" && "settings" in changes) {
            view.settings = changes.settings.newValue ?? null;
            drawSites();
        }
    });
    $("search").addEventListener("input", drawReports);
    $("reload").addEventListener("click", load);
    await load();
}

start();
