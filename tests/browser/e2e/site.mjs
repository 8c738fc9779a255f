// The test pages, served by the test itself from two origins: 127.0.0.1 and localhost on
// another port (for the cross-origin frame).
import http from "node:http";

import { allowOncePage } from "./allow-once-pages.mjs";
import { escapePage } from "./escape-pages.mjs";
import { tabUnderBody } from "./tab-under-pages.mjs";

const STYLE =
    "<style>body{margin:0;font:14px sans-serif} .c{display:block;width:320px;height:36px;margin:0 0 4px;padding:0;box-sizing:border-box}</style>";

function controls() {
    // Each control opens the next numbered popup of the case, so that two clicks give two
    // addresses; window.velmoraOpens keeps when the page asked for each window,
    // window.velmoraOpenMs how long each window.open took to return and
    // window.velmoraReturned what it returned.
    return `
<script>
  const params = new URLSearchParams(location.search);
  const id = params.get("case") || "none";
  let next = 0;
  window.velmoraOpens = [];
  window.velmoraReturned = [];
  function popupUrl(kind) { return "/" + kind + "/" + id + "/" + (next++); }
  window.velmoraOpenMs = [];
  function openPopup(kind) {
    window.velmoraOpens.push(Date.now());
    const started = performance.now();
    const w = window.open(popupUrl(kind));
    window.velmoraOpenMs.push(performance.now() - started);
    window.velmoraReturned.push(w === null ? "null" : "window");
    return w;
  }
  function openBlank() {
    window.velmoraOpens.push(Date.now());
    const w = window.open("");
    try { w.document.write("<p>advert</p>"); } catch (e) { /* closed already */ }
  }
  function openBurst(n) { for (let i = 0; i < n; i++) openPopup("popup"); }
  // The same address each time, with Chinese in its path.
  function openChinese() { window.velmoraOpens.push(Date.now()); return window.open("/广告/" + id + "/中文"); }
  function scriptedLink() {
    const a = document.createElement("a");
    a.href = popupUrl("popup");
    a.target = "_blank";
    window.velmoraOpens.push(Date.now());
    a.click();
  }
</script>
<button class=c id=popup onclick="openPopup('popup')">popup</button>
<button class=c id=blank onclick="openBlank()">about:blank popup</button>
<button class=c id=burst onclick="openBurst(20)">20 popups</button>
<button class=c id=scripted-link onclick="scriptedLink()">scripted link click</button>
<button class=c id=allowed onclick="openPopup('allowed')">allowed popup</button>
<button class=c id=newly-allowed onclick="openPopup('newly-allowed')">popup allowed later</button>
<button class=c id=chinese onclick="openChinese()">popup with Chinese in its path</button>
<form id=user-form action="/landing/form" target="_blank" method="get">
  <input type=hidden name=q value=1><button class=c id=user-submit>a form into a new tab</button>
</form>
<form id=script-form target="_blank" method="post"></form>
<button class=c id=scripted-submit onclick="const f = document.getElementById('script-form');
  f.action = popupUrl('popup'); window.velmoraOpens.push(Date.now()); f.submit();">scripted form submit</button>
<a class=c id=link href="/landing/link" target="_blank">a link into a new tab</a>
<a class=c id=plain-link href="/landing/plain">a plain link</a>`;
}

// Links that tricks and real pages change under the user, each on its page: the ad's
// address is on the other origin (`b`), a different site from 127.0.0.1.
function linkPage(trick, id, b) {
    const ad = (n) => `${b}/popup/${encodeURIComponent(id)}/${n}`;
    switch (trick) {
        case "swap":
            return `<a class=c id=swap-pointer href="/landing/pointer" target=_blank>swapped as the pointer goes down</a>
<a class=c id=swap-mouse href="/landing/mouse" target=_blank>swapped as the mouse button goes down</a>
<script>
  document.getElementById("swap-pointer").addEventListener("pointerdown", function () { this.href = "${ad(0)}"; });
  document.getElementById("swap-mouse").addEventListener("mousedown", function () { this.href = "${ad(1)}"; });
</script>`;
        case "overlay":
            return `<button class=c id=under>the page under a nearly transparent link</button>
<div style="position:fixed;inset:0;opacity:0.01"><a href="${ad(0)}" target=_blank
 style="display:block;width:100%;height:100%;font-size:40px">advert</a></div>`;
        case "empty-overlay":
            return `<button class=c id=under>the page under an empty link</button>
<a href="${ad(0)}" target=_blank style="position:fixed;inset:0"></a>`;
        case "real":
            return `<style>.card{position:relative;width:320px;height:90px;border:1px solid #888}
 .card a::after{content:"";position:absolute;inset:0}</style>
<a class=c id=at-load target=_blank>given its address at load</a>
<a class=c id=on-hover href="#" target=_blank>given its address on hover</a>
<a class=c id=tracked href="${b}/landing/elsewhere" target=_blank>rewritten on press to a redirect here</a>
<div class=card><p id=card-text>a card whose link's box covers it</p><a href="/landing/card" target=_blank>read more</a></div>
<script>
  document.getElementById("at-load").href = "/landing/at-load";
  document.getElementById("on-hover").addEventListener("mouseover", function () { this.href = "/landing/on-hover"; });
  document.getElementById("tracked").addEventListener("mousedown", function () {
    this.href = "/redirect?to=" + encodeURIComponent(this.href);
  });
</script>`;
        default:
            return "<p>no such trick</p>";
    }
}

// `head`: a script to run as early as a page's script can (before the extension's content
// scripts have read their settings).
function page(body, head = "") {
    return `<!doctype html><html><head><meta charset=utf-8>${head}${STYLE}</head><body>${body}</body></html>`;
}

export class Site {
    #servers = [];
    #requested = new Set();

    // a: http://127.0.0.1:<port>; b: http://localhost:<port>
    a = "";
    b = "";

    async start() {
        const first = await this.#listen("127.0.0.1");
        this.a = `http://127.0.0.1:${first}`;
        // localhost may resolve to ::1 or 127.0.0.1: listen on both where the system can.
        let second;
        try {
            second = await this.#listen("::");
        } catch {
            second = await this.#listen("127.0.0.1");
        }
        this.b = `http://localhost:${second}`;
    }

    #listen(host) {
        const server = http.createServer((request, response) => this.#serve(request, response));
        return new Promise((resolve, reject) => {
            server.once("error", reject);
            server.listen({ port: 0, host, ipv6Only: false }, () => {
                this.#servers.push(server);
                resolve(server.address().port);
            });
        });
    }

    // Whether a page of the site was asked for (its whole address).
    requested(address) {
        return this.#requested.has(new URL(address).href);
    }

    #serve(request, response) {
        const url = new URL(request.url, "http://x");
        this.#requested.add(new URL(request.url, `http://${request.headers.host}`).href);
        const id = url.searchParams.get("case") ?? "none";
        let body;
        switch (url.pathname) {
            case "/opener.html":
            case "/allowed/opener.html":
                body = page(controls());
                break;
            case "/links.html":
                body = page(linkPage(url.searchParams.get("trick"), id, this.b));
                break;
            case "/document-link.html":
                // A script's click on a link in the document: one as the page begins to load,
                // one later.
                body = page(
                    `<a class=c id=in-document-later href="/popup/${encodeURIComponent(id)}/1" target=_blank>a link</a>
<button class=c id=dispatch onclick="document.getElementById('in-document-later')
  .dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }))">a script's click</button>`,
                    `<script>window.velmoraOpens = [Date.now()];
  const link = document.createElement("a");
  link.href = "/popup/${encodeURIComponent(id)}/0";
  link.target = "_blank";
  link.textContent = "a link";
  document.documentElement.append(link);
  link.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));</script>`,
                );
                break;
            case "/escape.html":
                body = page(escapePage(url.searchParams.get("trick"), id, this.b));
                break;
            case "/slow":
                // A frame's document still on its way while the page's click handler runs.
                setTimeout(() => {
                    response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
                    response.end(page("<p>slow</p>"));
                }, 2000);
                return;
            case "/frame-at-load.html":
                // Each click adds a frame of this origin that opens a popup while it loads.
                body =
                    page(`<button class=c id=add-frame onclick="const frame = document.createElement('iframe');
  frame.src = '/at-load.html?case=${encodeURIComponent(id)}-' + document.querySelectorAll('iframe').length;
  document.body.append(frame)">add a frame</button>`);
                break;
            case "/at-load.html":
                body = page(`<p>opens a popup while it loads</p>
<script>window.velmoraOpens = [Date.now()]; window.open("/popup/${encodeURIComponent(id)}/0");</script>`);
                break;
            case "/frame-host.html":
            case "/allowed/frame-host.html":
                body = page(`<iframe id=frame style="border:0;width:320px;height:120px"
 src="${this.b}/frame.html?case=${encodeURIComponent(id)}"></iframe>`);
                break;
            case "/frame.html":
                body = page(`<button style="width:100%;height:110px" id=popup
 onclick="window.open('/popup/${encodeURIComponent(id)}/0')">popup from a frame</button>`);
                break;
            case "/signin.html":
            case "/provider.html":
            case "/print.html":
                body = page(allowOncePage(url.pathname, id));
                break;
            default:
                body = page(
                    tabUnderBody(url.pathname, url.searchParams, this.b) ??
                        `<p>${url.pathname.replace(/[<>&]/g, "")}</p>`,
                );
                break;
        }
        response.writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" });
        response.end(body);
    }

    async stop() {
        await Promise.all(
            this.#servers.map(
                (server) =>
                    new Promise((resolve) => {
                        server.closeAllConnections?.();
                        server.close(resolve);
                    }),
            ),
        );
        this.#servers = [];
    }
}
