// The toolbar button's panel: the popups refused on the current tab's page, newest first,
// each to be opened once as the user's own act or let through once as the page's own window
// ("允许一次": the page's next popup from that frame's site), and the page's site to be
// allowed for good in Velmora's allowed list. It shows what the worker keeps (the tab's list,
// the host's state and the tab's "allow once" in the session storage, the settings in the
// local storage) and follows its changes.
// `panel.html?tab=ID` shows tab ID's popups, for a panel opened in a tab of its own.
import "./adapter.js";
import "./decision.js";
import { displayAddress } from "./address-text.js";
import { ALLOW_ONCE_KEY, ALLOW_ONCE_MS } from "./allow-once.js";
import { recordKey, siteOf } from "./tab-popups.js";

const { api } = globalThis.velmoraAdapter;
const { normalizeSettings, isAllowed } = globalThis.velmoraDecision;

const SUSPEND_KEYS = ["Ctrl", "Shift", "Alt"];
const ALLOW_RESULTS = {
    added: (site) => `已将 ${site} 加入允许列表：此网站的弹出窗口以后不再拦截。`,
    present: (site) => `允许列表中已有 ${site}。`,
    full: () => "允许列表已满（99 条），未能加入。请先在 Velmora 的“允许广告”页删去不用的地址。",
    failed: () => "未能写入允许列表。",
    "no-host": () => "无法连接 Velmora，未能加入允许列表。",
    "no-answer": () => "Velmora 没有回应，未能加入允许列表。",
};

const $ = (id) => document.getElementById(id);
const view = { tabId: null, record: null, status: null, settings: null, allowances: null, expiry: 0 };

// The tab's "allow once" in force ({ site, until }), or null.
function allowanceInForce() {
    const allowance = view.allowances?.[view.tabId];
    return allowance && Date.now() < allowance.until ? allowance : null;
}

function clockTime(ms) {
    const d = new Date(ms);
    return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, "0")).join(":");
}

function popupItem(popup) {
    const item = document.createElement("li");
    const time = document.createElement("span");
    time.className = "time";
    time.textContent = clockTime(popup.time);
    const address = document.createElement("span");
    address.className = "address";
    address.textContent = displayAddress(popup.url) + (popup.cut ? "…" : "");
    address.title = address.textContent;
    const open = document.createElement("button");
    open.type = "button";
    open.className = "open";
    open.textContent = "打开";
    const openable = /^https?:/i.test(popup.url) && !popup.cut && !popup.blank;
    open.title = popup.blank
        ? "网页自己写出的窗口，无法再次打开"
        : popup.cut
          ? "地址太长，无法打开"
          : openable
            ? "在新标签页中打开一次，不拦截"
            : "只能打开 http 和 https 地址";
    open.disabled = !openable;
    // Opened by the extension, the tab has no opener page: nothing refuses or reports it.
    open.addEventListener("click", () => {
        api.tabs.create({ url: popup.url }).catch(() => {});
    });
    const once = document.createElement("button");
    once.type = "button";
    once.className = "once";
    const granted = allowanceInForce()?.site === popup.site;
    once.textContent = granted ? "已允许一次" : "允许一次";
    once.disabled = granted || !popup.site;
    once.title = popup.site
        ? "网页的下一个弹出窗口不拦截，由网页自己打开（保留与网页的联系）"
        : "这个窗口来自没有网址的框架，无法允许一次";
    once.addEventListener("click", () => allowOnce(popup.site));
    item.append(time, address, open, once);
    return item;
}

function render() {
    const settings = normalizeSettings(view.settings);
    const status = view.status ?? { host: false, running: false };
    const record = view.record ?? { page: "", count: 0, popups: [] };

    const blocking = $("blocking");
    blocking.textContent = settings.disabled === 0 ? "拦截：开启" : "拦截：关闭";
    blocking.className = settings.disabled === 0 ? "on" : "off";

    const note = $("velmora");
    note.hidden = status.running;
    note.textContent = !status.host
        ? "无法连接 Velmora（velmora-host 没有安装或无法启动）。弹出窗口仍按上次的设置拦截。"
        : "Velmora 没有运行。弹出窗口仍按上次的设置拦截，记录等 Velmora 启动后送达。";

    $("count").textContent =
        record.count === 0
            ? "本页没有拦截弹出窗口。"
            : record.count > record.popups.length
              ? `本页已拦截 ${record.count} 个弹出窗口，下面是最近的 ${record.popups.length} 个：`
              : `本页已拦截 ${record.count} 个弹出窗口：`;
    $("popups").replaceChildren(...record.popups.slice().reverse().map(popupItem));

    const site = siteOf(record.page);
    const allow = $("allow");
    allow.hidden = record.count === 0 || site === "";
    const allowed = isAllowed(settings.allowed, [record.page]);
    allow.disabled = allowed || !status.host || allow.dataset.busy === "1";
    allow.textContent = allowed ? `${site} 已在允许列表中` : `总是允许此网站（${site}）`;
    allow.dataset.site = site;

    const key = settings.hotkeyIndex;
    $("hint").textContent =
        key >= 0 && key < SUSPEND_KEYS.length
            ? `临时放行：按住 ${SUSPEND_KEYS[key]} 键时，网页打开的弹出窗口不拦截。`
            : "";

    const granted = allowanceInForce();
    // The quickest way to the window the page meant: "打开" gives only its address. It names
    // the suspend key, so the general hint gives way to it.
    const quick = $("quick");
    quick.hidden = record.popups.length === 0 || granted !== null;
    $("hint").hidden = record.popups.length > 0;
    const suspend = SUSPEND_KEYS[key];
    quick.textContent = [
        record.popups.some((popup) => popup.blank) ? "网页自己写出的窗口（如打印）无法“打开”。" : "",
        "“打开”的新标签页与网页没有联系，登录、分享窗口无法完成。",
        suspend
            ? `要让网页自己打开它：点“允许一次”后再点一次网页上的按钮，或按住 ${suspend} 再点一次。`
            : "要让网页自己打开它：点“允许一次”后再点一次网页上的按钮。",
    ].join("");

    const said = $("once-result");
    clearTimeout(view.expiry);
    said.className = granted ? "" : "failed";
    if (granted) {
        // Drawn again as it ends, as nothing is stored then.
        view.expiry = setTimeout(render, granted.until - Date.now() + 50);
        said.textContent = `已允许一次：再点一次网页上的按钮（${Math.round(ALLOW_ONCE_MS / 1000)} 秒内，只放行本页下一个弹出窗口）。`;
        said.hidden = false;
    } else if (said.dataset.failed !== "1") {
        said.hidden = true;
    }
}

async function allowOnce(site) {
    const said = $("once-result");
    said.dataset.failed = "";
    let result = "gone";
    try {
        ({ result } = await api.runtime.sendMessage({ type: "allow-once", tabId: view.tabId, site }));
    } catch {
        // The worker went away meanwhile.
    }
    if (result !== "granted") {
        said.dataset.failed = "1";
        said.textContent = "未能允许一次：本页已经变了，请重新打开此面板。";
        said.hidden = false;
    }
    render();
}

async function allowSite() {
    const allow = $("allow");
    const site = allow.dataset.site;
    if (!site) return;
    allow.dataset.busy = "1";
    render();
    let result = "no-answer";
    try {
        ({ result } = await api.runtime.sendMessage({ type: "allow-site", host: site }));
    } catch {
        // The worker went away meanwhile.
    }
    allow.dataset.busy = "";
    const said = $("allow-result");
    said.textContent = (ALLOW_RESULTS[result] ?? ALLOW_RESULTS.failed)(site);
    said.hidden = false;
    render();
}

async function tabOfPanel() {
    const params = new URLSearchParams(location.search);
    if (params.has("tab")) return Number(params.get("tab"));
    const [tab] = await api.tabs.query({ active: true, currentWindow: true });
    return tab?.id ?? null;
}

async function start() {
    view.tabId = await tabOfPanel();
    const key = recordKey(view.tabId);
    const [session, local] = await Promise.all([
        api.storage.session.get([key, "status", ALLOW_ONCE_KEY]),
        api.storage.local.get("settings"),
    ]);
    view.record = session[key] ?? null;
    view.status = session.status ?? null;
    view.allowances = session[ALLOW_ONCE_KEY] ?? null;
    view.settings = local.settings ?? null;
    api.storage.onChanged.addListener((changes, area) => {
        if (area === "session" && key in changes) view.record = changes[key].newValue ?? null;
        if (area === "session" && "status" in changes) view.status = changes.status.newValue ?? null;
        if (area === "session" && ALLOW_ONCE_KEY in changes)
            view.allowances = changes[ALLOW_ONCE_KEY].newValue ?? null;
        if (area === "local" && "settings" in changes) view.settings = changes.settings.newValue ?? null;
        render();
    });
    $("allow").addEventListener("click", allowSite);
    render();
    document.body.dataset.ready = "1";
}

start();
