// The panel's way to the history page: opened in a tab of its own, where there is room for
// it, and the panel closes.
import "./adapter.js";

const { api } = globalThis.velmoraAdapter;

document.getElementById("history").addEventListener("click", () => {
    api.tabs
        .create({ url: api.runtime.getURL("history.html") })
        .then(() => window.close())
        .catch(() => {});
});
