// The test site's pages for the ways around the page's wrapper and for the close path: each
// trick on a page of its own, its popups numbered as the case's (`/popup/<case>/<n>`), what
// each open returned in window.velmoraReturned. `b` is the other origin, another site.
const returned = `<script>
  window.velmoraReturned = [];
  function kept(w) { window.velmoraReturned.push(w === null || w === undefined ? "null" : "window"); }
</script>`;

export function escapePage(trick, id, b) {
    const popup = (n) => `/popup/${encodeURIComponent(id)}/${n}`;
    const button = (label) => `<button class=c id=go>${label}</button>`;
    const onGo = (body) =>
        `<script>document.getElementById("go").addEventListener("click", () => { ${body} });</script>`;
    switch (trick) {
        case "javascript-frame":
            // The frame's document comes from a javascript: address; its open is taken at load.
            return `${returned}<iframe id=frame src="javascript:'<p>frame</p>'"></iframe>${button("open from the frame")}
<script>
  let saved = null;
  window.addEventListener("load", () => { saved = document.getElementById("frame").contentWindow.open; });
</script>${onGo(`kept(saved("${popup(0)}"));`)}`;
        case "keyed-click":
            return `${returned}<a class=c id=plain href="${popup(0)}">a plain link</a>${button("a script's Ctrl click on it")}
${onGo(`kept(document.getElementById("plain").dispatchEvent(
    new MouseEvent("click", { bubbles: true, cancelable: true, ctrlKey: true })) ? "window" : null);`)}`;
        case "fresh-frames":
            // Frames made in the click handler whose own document is still to come.
            return `${returned}${button("frames made in the click")}
${onGo(`for (const [n, make] of [
    (f) => { f.srcdoc = "<p>srcdoc</p>"; },
    (f) => { f.src = "data:text/html,<p>data</p>"; },
    (f) => { f.src = "/slow"; },
  ].entries()) {
    const frame = document.createElement("iframe");
    make(frame);
    document.body.append(frame);
    kept(frame.contentWindow.open("${popup(0)}".replace(/0$/, String(n))));
  }`)}`;
        case "removed-frame":
            return `${returned}${button("a removed frame's open")}
${onGo(`const frame = document.createElement("iframe");
  document.body.append(frame);
  const open = frame.contentWindow.open;
  frame.remove();
  kept(open("${popup(0)}"));`)}`;
        case "frames-index":
            // Frames reached by index and by name only, never through the element.
            return `${returned}${button("frames by index and by name")}
${onGo(`document.body.insertAdjacentHTML("beforeend", "<iframe srcdoc='<p>a</p>'></iframe>");
  const holder = document.createElement("div");
  holder.innerHTML = "<iframe name=adframe srcdoc='<p>b</p>'></iframe>";
  document.body.appendChild(holder);
  kept(frames[0].open("${popup(0)}"));
  kept(window.adframe.open("${popup(1)}"));`)}`;
        case "swap-click":
            // The link's own click handler sends it to another site after the click.
            return `<a class=c id=swap-click href="/landing/click" target=_blank>swapped in its click handler</a>
<script>
  document.getElementById("swap-click").addEventListener("click", function () { this.href = "${b}${popup(0)}"; });
</script>`;
        default:
            return "<p>no such trick</p>";
    }
}
