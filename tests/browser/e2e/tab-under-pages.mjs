// The test site's tab-under pages, under /tab-under/: pages that send their own tab to the
// other origin (`b`, another site than 127.0.0.1) behind a window opened in the user's click,
// and controls that send it there with no window. `how`: href, replace or assign; `after`:
// milliseconds from the click to the redirect (0: in the click handler itself).

const ways = {
    href: (to) => `location.href = ${to}`,
    replace: (to) => `location.replace(${to})`,
    assign: (to) => `location.assign(${to})`,
};

export const adOf = (b, id) => `${b}/ad/${encodeURIComponent(id)}`;
export const clickedOf = (id) => `/landing/clicked/${encodeURIComponent(id)}`;

// The page's body for `pathname`, or null for no such page.
export function tabUnderBody(pathname, params, b) {
    if (!pathname.startsWith("/tab-under/")) return null;
    const id = params.get("case") ?? "none";
    const ad = JSON.stringify(adOf(b, id));
    const way = ways[params.get("how")] ?? ways.href;
    const after = Number(params.get("after") ?? 0);
    const redirect = after > 0 ? `setTimeout(() => { ${way(ad)}; }, ${after});` : `${way(ad)};`;
    switch (pathname.slice("/tab-under".length)) {
        case "/link.html":
            // The user's same-tab link, made into a new tab by its handler.
            return `<a class=c id=link href="${clickedOf(id)}">a story</a>
<script>
  document.getElementById("link").addEventListener("click", function (event) {
    event.preventDefault();
    window.open(this.href);
    ${redirect}
  });
</script>`;
        case "/blank-link.html":
            return `<a class=c id=link href="/landing/new-tab/${encodeURIComponent(id)}" target=_blank>a story in a new tab</a>
<script>document.getElementById("link").addEventListener("click", () => { ${redirect} });</script>`;
        case "/copy.html":
            // A click anywhere opens a copy of the page and sends the original away.
            return `<p class=c id=anywhere>somewhere on the page</p>
<script>document.addEventListener("click", () => { window.open(location.href); ${redirect} });</script>`;
        case "/opener.html":
            return `<a class=c id=link href="/tab-under/navigates-opener.html?case=${encodeURIComponent(id)}" target=_blank rel=opener>a story in a new tab</a>`;
        case "/navigates-opener.html":
            return `<p>a window that sends its opener away</p><script>opener.location = ${ad};</script>`;
        case "/controls.html":
            return `<button class=c id=pay onclick='location.href = ${JSON.stringify(`${b}/landing/pay/${id}`)}'>pay</button>
<a class=c id=same-site href="/landing/new-tab/${encodeURIComponent(id)}" target=_blank>a new tab, and this one goes on at home</a>
<a class=c id=own-link href="${b}/landing/own-link/${encodeURIComponent(id)}">another site</a>
<form action="${b}/landing/own-form/${encodeURIComponent(id)}" method=get>
  <input type=hidden name=q value=1><button class=c id=own-submit>search another site</button>
</form>
<script>
  document.getElementById("same-site").addEventListener("click", () => {
    setTimeout(() => { location.href = ${JSON.stringify(`/landing/home/${id}`)}; }, 50);
  });
</script>`;
        default:
            return null;
    }
}
