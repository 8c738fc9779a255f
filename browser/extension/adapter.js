// Where Chromium and Firefox differ for the shared code, and nothing else. A classic script
// with no import or export, so that the worker can import it as a module and the isolated
// content script can list it before its own file: both then read globalThis.velmoraAdapter.
// (The background form and the add-on's id differ too; those are manifest keys, which the
// build changes when it makes the Firefox add-on: see firefox-variant.cmake.)
(() => {
    // Firefox names the promise-based namespace `browser`; Chromium has only `chrome`, whose
    // Manifest V3 functions return promises as well.
    const api = globalThis.browser ?? globalThis.chrome;
    globalThis.velmoraAdapter = Object.freeze({
        api,
        hostName: "org.velmora.host",
        // Why a native port closed: Chromium tells it in runtime.lastError while the
        // disconnect listener runs (and reading it marks it handled), Firefox in the port's
        // own `error`.
        portError: (port) => api.runtime.lastError ?? port.error,
    });
})();
