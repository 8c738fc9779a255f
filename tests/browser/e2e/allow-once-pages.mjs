// The test site's pages for the panel's "allow once": windows a page opens from its own button
// and needs as it opened them. A sign-in button whose provider window answers its opener and
// closes itself; a print button whose window the page writes itself. Each click asks for the
// next numbered address, so that a refused one is told from the one let through.

// The body of the page at `pathname`, or null when it is not one of these.
export function allowOncePage(pathname, id) {
    const tag = JSON.stringify(id);
    switch (pathname) {
        case "/signin.html":
            return `<button class=c id=signin onclick="signIn()">使用 Provider 登录</button>
<script>
  let next = 0;
  let signInWindow = null;
  window.velmoraReturned = [];
  window.velmoraSignedIn = [];
  function signIn() {
    signInWindow = window.open("/provider.html?case=" + encodeURIComponent(${tag}) + "&n=" + next++,
      "velmora-signin", "popup,width=420,height=480");
    window.velmoraReturned.push(signInWindow === null ? "null" : "window");
  }
  window.addEventListener("message", (event) => {
    if (event.origin === location.origin && event.source === signInWindow) window.velmoraSignedIn.push(event.data);
  });
</script>`;
        case "/provider.html":
            // What a provider does once the user has signed in: tells the page that opened it,
            // then closes itself.
            return `<p>signed in</p>
<script>
  if (window.opener) window.opener.postMessage({ signedIn: "user", name: window.name }, location.origin);
  setTimeout(() => window.close(), 200);
</script>`;
        case "/print.html":
            return `<button class=c id=print onclick="printReceipt()">打印收据</button>
<script>
  window.velmoraReturned = [];
  window.velmoraPrinted = [];
  window.velmoraPrintWindow = null;
  function printReceipt() {
    const w = window.open("", "_blank", "popup,width=400,height=300");
    window.velmoraReturned.push(w === null ? "null" : "window");
    if (!w) return;
    w.document.write("<title>receipt</title><p>receipt " + ${tag} + "</p>");
    w.document.close();
    window.velmoraPrinted.push(w.document.body.textContent);
    window.velmoraPrintWindow = w;
  }
</script>`;
        default:
            return null;
    }
}
