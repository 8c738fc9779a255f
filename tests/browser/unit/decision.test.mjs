import assert from "node:assert/strict";
import { describe, test } from "node:test";

import "../../../browser/extension/decision.js";

const { decide, entryMatches, normalizeSettings, reportAddress, suspendKeyHeld } = globalThis.velmoraDecision;

describe("allowed list entries", () => {
    // [name, entry, address, expected]
    const cases = [
        ["host matches itself", "example.com", "http://example.com/a", true],
        ["host matches a subdomain", "example.com", "https://ads.shop.example.com/x?y", true],
        ["host does not match a longer name", "example.com", "http://badexample.com/", false],
        ["host does not match a name it only starts", "example.com", "http://example.com.evil.net/", false],
        ["host in the path does not count", "example.com", "http://evil.net/example.com", false],
        ["host compares without case", "ExAmple.COM", "http://WWW.example.com/", true],
        ["host on any port", "example.com", "http://example.com:8080/", true],
        ["host with port names that port", "localhost:8081", "http://localhost:8081/p", true],
        ["host with port refuses another port", "localhost:8081", "http://localhost:8082/p", false],
        ["host with blanks around", "  example.com\t", "http://example.com/", true],
        ["unicode host matches its punycode form", "bücher.example", "http://xn--bcher-kva.example/", true],
        ["pattern over the whole address", "*example.com/ads/*", "http://cdn.example.com/ads/1.html", true],
        ["pattern must cover the whole address", "example.com/*", "http://example.com/x", false],
        ["pattern with scheme", "https://*.example.com/*", "https://a.example.com/z", true],
        [
            "pattern with scheme refuses another scheme",
            "https://*.example.com/*",
            "http://a.example.com/z",
            false,
        ],
        ["pattern host part without case", "*://*.EXAMPLE.com/*", "http://a.example.com/z", true],
        ["pattern path keeps its case", "*example.com/Ads*", "http://example.com/ads", false],
        ["pattern dots are literal", "*://example.com/*", "http://exampleXcom/", false],
        ["prefix without scheme", "example.com/shop", "https://example.com/shop/cart", true],
        ["prefix without scheme refuses other path", "example.com/shop", "https://example.com/blog", false],
        ["prefix with scheme", "https://example.com/a", "https://example.com/a/b", true],
        [
            "prefix with scheme refuses another scheme",
            "https://example.com/a",
            "http://example.com/a/b",
            false,
        ],
        ["prefix host part without case", "HTTP://Example.com/Path", "http://example.com/Path/1", true],
        ["prefix path keeps its case", "example.com/Path", "http://example.com/path", false],
        ["blank entry matches nothing", "", "http://example.com/", false],
        ["blank-only entry matches nothing", "   ", "http://example.com/", false],
        ["entry against no address", "example.com", "", false],
        ["entry against about:blank", "example.com", "about:blank", false],
        ["not a host name", "exa mple.com", "http://exa%20mple.com/", false],
    ];
    for (const [name, entry, address, expected] of cases) {
        test(name, () => assert.equal(entryMatches(entry, address), expected));
    }
});

describe("allowed list entries, escaped or not", () => {
    // The control centre's log shows what the browser escapes as characters where it can
    // (the Chinese of a path) and keeps the other escapes; an entry taken from it, or typed
    // as the browser writes it, names the same address.
    const address = "http://a.example:8080/%E5%B9%BF%E5%91%8A/%E4%B8%AD%E6%96%87?q=%E4%B8%AD&r=a%20b";
    // [name, entry, address, expected]
    const cases = [
        ["the log's address as an entry", "http://a.example:8080/广告/中文?q=中&r=a%20b", address, true],
        ["the log's address without its scheme", "a.example:8080/广告/中文?q=中&r=a%20b", address, true],
        ["a prefix of the log's address", "http://a.example:8080/广告/", address, true],
        ["a prefix cut after a whole character", "a.example:8080/广", address, true],
        ["the browser's escapes as an entry", "a.example:8080/%E5%B9%BF%E5%91%8A/%E4%B8%AD", address, true],
        ["escapes in small letters", "a.example:8080/%e5%b9%bf%e5%91%8a/", address, true],
        ["characters and escapes mixed", "a.example:8080/广%E5%91%8A/中", address, true],
        ["host letter case with a Chinese path", "HTTP://A.Example:8080/广告", address, true],
        [
            "a pattern with Chinese",
            "*://*.example:8080/广告/*",
            "http://a.example:8080/%E5%B9%BF%E5%91%8A/x",
            true,
        ],
        ["an address the browser gives unescaped", "a.example/中文", "http://a.example/中文/1", true],
        ["an escaped letter is that letter", "a.example/Abc~", "http://a.example/%41bc%7E", true],
        [
            "what the log keeps escaped",
            "a.example/%F0%9F%98%80%20x",
            "http://a.example/%F0%9F%98%80%20x",
            true,
        ],
        ["other Chinese does not match", "a.example:8080/广告/文", address, false],
        ["an escaped slash is no slash", "a.example/a/b", "http://a.example/a%2Fb", false],
        ["a slash is no escaped slash", "a.example/a%2Fb", "http://a.example/a/b", false],
        ["the path keeps its letter case", "a.example/%E4%B8%ADX", "http://a.example/%E4%B8%ADx", false],
    ];
    for (const [name, entry, url, expected] of cases) {
        test(name, () => assert.equal(entryMatches(entry, url), expected));
    }
});

describe("suspend key", () => {
    const none = { ctrl: false, shift: false, alt: false };
    // [name, hotkeyIndex, modifiers, expected]
    const cases = [
        ["0 is Ctrl", 0, { ...none, ctrl: true }, true],
        ["0 ignores Shift", 0, { ...none, shift: true }, false],
        ["1 is Shift", 1, { ...none, shift: true }, true],
        ["1 ignores Ctrl", 1, { ...none, ctrl: true }, false],
        ["2 is Alt", 2, { ...none, alt: true }, true],
        ["2 ignores Ctrl and Shift", 2, { ctrl: true, shift: true, alt: false }, false],
        ["3 is none", 3, { ctrl: true, shift: true, alt: true }, false],
        ["negative is none", -1, { ctrl: true, shift: true, alt: true }, false],
        ["large is none", 7, { ctrl: true, shift: true, alt: true }, false],
        ["nothing held", 0, none, false],
        ["no modifiers known", 0, undefined, false],
    ];
    for (const [name, index, modifiers, expected] of cases) {
        test(name, () => assert.equal(suspendKeyHeld(index, modifiers), expected));
    }
});

describe("decision", () => {
    const on = { disabled: 0, hotkeyIndex: 0, allowed: ["allowed.example"] };
    const none = { ctrl: false, shift: false, alt: false };
    const popup = "http://ads.example.net/pop";
    const opener = "http://news.example.org/article";
    // [name, settings, modifiers, popupUrl, openerUrls, expected reason]
    const cases = [
        ["a popup is closed", on, none, popup, [opener], "popup"],
        ["blocking off keeps it", { ...on, disabled: 1 }, none, popup, [opener], "disabled"],
        ["any non-zero disabled is off", { ...on, disabled: -5 }, none, popup, [opener], "disabled"],
        ["suspend key keeps it", on, { ...none, ctrl: true }, popup, [opener], "suspend-key"],
        ["another key does not", on, { ...none, alt: true }, popup, [opener], "popup"],
        [
            "no suspend key with index 3",
            { ...on, hotkeyIndex: 3 },
            { ctrl: true, shift: true, alt: true },
            popup,
            [opener],
            "popup",
        ],
        ["allowed popup address", on, none, "https://www.allowed.example/x", [opener], "allowed"],
        ["allowed opener page", on, none, popup, ["http://allowed.example/p"], "allowed"],
        [
            "allowed page above the opening frame",
            on,
            none,
            popup,
            ["http://frame.example.net/", "http://allowed.example/"],
            "allowed",
        ],
        [
            "about:blank popup from an allowed page",
            on,
            none,
            "about:blank",
            ["http://allowed.example/"],
            "allowed",
        ],
        ["about:blank popup is closed", on, none, "about:blank", [opener], "popup"],
        ["blank list lines allow nothing", { ...on, allowed: ["", "  "] }, none, popup, [opener], "popup"],
        [
            "damaged settings fall back to blocking",
            { disabled: "1", hotkeyIndex: null, allowed: "x" },
            none,
            popup,
            [opener],
            "popup",
        ],
        ["missing settings block", undefined, none, popup, [opener], "popup"],
    ];
    for (const [name, settings, modifiers, popupUrl, openerUrls, reason] of cases) {
        test(name, () => {
            const verdict = decide({ settings, modifiers, popupUrl, openerUrls });
            assert.deepEqual(verdict, { block: reason === "popup", reason });
        });
    }
});

describe("report address", () => {
    // [name, popupUrl, openerUrls, expected]
    const cases = [
        [
            "the popup's own address",
            "http://ads.example.net/p?q=1",
            ["http://o.example/"],
            "http://ads.example.net/p?q=1",
        ],
        ["about:blank gives the opener", "about:blank", ["http://o.example/page"], "http://o.example/page"],
        ["an empty address gives the opener", "", ["http://o.example/page"], "http://o.example/page"],
        [
            "a blank frame gives the page above it",
            "about:blank",
            ["about:blank", "http://top.example/"],
            "http://top.example/",
        ],
        ["nothing known stays about:blank", "about:blank", [], "about:blank"],
    ];
    for (const [name, popupUrl, openerUrls, expected] of cases) {
        test(name, () => assert.equal(reportAddress(popupUrl, openerUrls), expected));
    }
});

describe("stored settings", () => {
    test("a settings message keeps its three fields and drops the rest", () => {
        assert.deepEqual(
            normalizeSettings({
                type: "settings",
                disabled: 1,
                hotkeyIndex: 2,
                allowed: ["a", 3, "b"],
                extra: 1,
            }),
            { disabled: 1, hotkeyIndex: 2, allowed: ["a", "b"] },
        );
    });
    test("values outside int32 fall back to the defaults", () => {
        assert.deepEqual(normalizeSettings({ disabled: 2 ** 31, hotkeyIndex: 1.5, allowed: null }), {
            disabled: 0,
            hotkeyIndex: 0,
            allowed: [],
        });
    });
});
