// The test pages, served by the test itself from two origins: 127.0.0.1 and localhost on
// another port (for the cross-origin frame).
import http from "node:http";

const STYLE = "<style>body{margin:0;font:14px sans-serif} .c{display:block;width:320px;height:36px;margin:0 0 4px;padding:0;box-sizing:border-box}</style>";

function controls() {
    // Each control opens the next numbered popup of the case, so that two clicks give two
    // addresses; window.velmoraOpens keeps when the page asked for each window.
    return `
<script>
  const params = new URLSearchParams(location.search);
  const id = params.get("case") || "none";
  let next = 0;
  window.velmoraOpens = [];
  function popupUrl(kind) { return "/" + kind + "/" + id + "/" + (next++); }
  function openPopup(kind) { window.velmoraOpens.push(Date.now()); return window.open(popupUrl(kind)); }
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

function page(body) {
    return `<!doctype html><html><head><meta charset=utf-8>${STYLE}</head><body>${body}</body></html>`;
}

export class Site {
    #servers = [];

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

    #serve(request, response) {
        const url = new URL(request.url, "http://x");
        const id = url.searchParams.get("case") ?? "none";
        let body;
        switch (url.pathname) {
        case "/opener.html":
            body = page(controls());
            break;
        case "/at-load.html":
            body = page(`<p>opens a popup while it loads</p>
<script>window.velmoraOpens = [Date.now()]; window.open("/popup/${encodeURIComponent(id)}/0");</script>`);
            break;
        case "/frame-host.html":
            body = page(`<iframe id=frame style="border:0;width:320px;height:120px"
 src="${this.b}/frame.html?case=${encodeURIComponent(id)}"></iframe>`);
            break;
        case "/frame.html":
            body = page(`<button style="width:100%;height:110px" id=popup
 onclick="window.open('/popup/${encodeURIComponent(id)}/0')">popup from a frame</button>`);
            break;
        default:
            body = page(`<p>${url.pathname.replace(/[<>&]/g, "")}</p>`);
            break;
        }
        response.writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" });
        response.end(body);
    }

    async stop() {
        await Promise.all(this.#servers.map((server) => new Promise((resolve) => {
            server.closeAllConnections?.();
            server.close(resolve);
        })));
        this.#servers = [];
    }
}
