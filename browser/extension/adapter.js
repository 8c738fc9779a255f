// Where Chromium and Firefox differ for the shared code, and nothing else. A classic script
// with no import or export, so that the worker can import it as a module and the isolated
// content script can list it before its own file: both then read globalThis.velmoraAdapter.
// (The background form and the page-world script's manifest keys differ too; those live in
// each browser's manifest, not here.)
(() => {
    // Firefox names the promise-based namespace `browser`; Chromium has only `chrome`, whose
    // Manifest V3 functions return promises as well.
    const api = globalThis.browser ?? globalThis.chrome;
    globalThis.velmoraAdapter = Object.freeze({
        api,
        hostName: "org.velmora.host",
    });
})();
