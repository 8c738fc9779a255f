// Whether a popup is closed, and what is reported for it: pure functions of the settings the
// control centre publishes, the keys held in the page and the addresses involved, so that
// the same rules run in every browser, in the worker, in the pages and in the unit tests.
// A classic script with no import or export, like adapter.js: the worker and the unit tests
// import it as a module, the isolated content script lists it before its own file, and all
// of them read globalThis.velmoraDecision.
"use strict";

const DEFAULT_SETTINGS = Object.freeze({ disabled: 0, hotkeyIndex: 0, allowed: Object.freeze([]) });

function toInt32(value, fallback) {
    return Number.isInteger(value) && value >= -2147483648 && value <= 2147483647 ? value : fallback;
}

// A settings message (or what storage kept of one) in a known shape; anything malformed
// falls back to the defaults field by field, so a damaged store never stops blocking.
function normalizeSettings(value) {
    const source = value && typeof value === "object" ? value : {};
    const allowed = Array.isArray(source.allowed)
        ? source.allowed.filter((entry) => typeof entry === "string")
        : [];
    return {
        disabled: toInt32(source.disabled, DEFAULT_SETTINGS.disabled),
        hotkeyIndex: toInt32(source.hotkeyIndex, DEFAULT_SETTINGS.hotkeyIndex),
        allowed,
    };
}

// hotkeyIndex: 0 Ctrl, 1 Shift, 2 Alt; 3 and every other value mean no suspend key.
function suspendKeyHeld(hotkeyIndex, modifiers) {
    const held = modifiers ?? {};
    switch (hotkeyIndex) {
        case 0:
            return held.ctrl === true;
        case 1:
            return held.shift === true;
        case 2:
            return held.alt === true;
        default:
            return false;
    }
}

// The address as the browser writes it (lower-case scheme and host, punycode, a "/" path),
// or null when it is no absolute address.
function parse(url) {
    if (typeof url !== "string" || url === "") return null;
    try {
        return new URL(url);
    } catch {
        return null;
    }
}

// "host" or "host:port" as the URL parser writes it, or null.
function canonicalHost(text) {
    if (text === "" || /[\s@\\?#]/.test(text)) return null;
    const parsed = parse(`http://${text}`);
    return parsed && parsed.pathname === "/" ? parsed.host : null;
}

// Lower-cases the host part of an entry (everything up to the first "/" after an optional
// scheme), so that host names compare without regard to case while paths keep theirs.
function lowerHostPart(entry) {
    const schemeEnd = entry.indexOf("://");
    const hostStart = schemeEnd >= 0 ? schemeEnd + 3 : 0;
    const slash = entry.indexOf("/", hostStart);
    const hostEnd = slash >= 0 ? slash : entry.length;
    return entry.slice(0, hostEnd).toLowerCase() + entry.slice(hostEnd);
}

const UNRESERVED = /^[A-Za-z0-9\-._~]$/;

// An address or an entry in the one form both are compared in, so that an entry matches
// whether it names the address with the characters the control centre's log shows
// ("/中文") or with the escapes the browser writes ("/%E4%B8%AD%E6%96%87"): every character
// outside ASCII becomes the escapes of its UTF-8 bytes, escapes are written with capital hex
// digits, and escapes of letters, digits and "-._~", which mean the same either way, become
// those characters. Other escapes stay escapes: "%2F" is no "/".
function normalForm(text) {
    let out = "";
    for (let i = 0; i < text.length; ) {
        const escaped = /^%[0-9A-Fa-f]{2}/.exec(text.slice(i, i + 3));
        if (escaped) {
            const byte = String.fromCharCode(parseInt(text.slice(i + 1, i + 3), 16));
            out += UNRESERVED.test(byte) ? byte : escaped[0].toUpperCase();
            i += 3;
            continue;
        }
        const character = String.fromCodePoint(text.codePointAt(i));
        if (character.charCodeAt(0) < 0x80) {
            out += character;
        } else {
            // A lone surrogate has no UTF-8 form; the replacement character stands for it, as
            // it does when the browser writes the address.
            try {
                out += encodeURIComponent(character);
            } catch {
                out += "%EF%BF%BD";
            }
        }
        i += character.length;
    }
    return out;
}

function escapeRegExp(text) {
    return text.replace(/[.+?^${}()|[\]\\]/g, "\\$&");
}

// One entry of the allowed list against one address:
// - no "/" and no "*": a host name (optionally with a port) matching itself and its
//   subdomains;
// - a "*": a pattern over the whole address, "*" standing for any run of characters;
// - anything else: a prefix of the address, whose scheme may be left out.
// Blank entries match nothing; surrounding blanks are ignored. Patterns and prefixes compare
// in the normal form above.
function entryMatches(rawEntry, url) {
    if (typeof rawEntry !== "string") return false;
    const entry = rawEntry.trim();
    const address = parse(url);
    if (entry === "" || !address) return false;
    const href = normalForm(address.href);

    if (entry.includes("*")) {
        const pattern = normalForm(lowerHostPart(entry)).split("*").map(escapeRegExp).join(".*");
        return new RegExp(`^${pattern}$`, "s").test(href);
    }
    if (!entry.includes("/")) {
        const host = canonicalHost(entry);
        if (!host) return false;
        // With a port the entry names one service; without, a host on any port.
        const candidate = host.includes(":") ? address.host : address.hostname;
        return candidate === host || candidate.endsWith(`.${host}`);
    }
    const prefix = normalForm(lowerHostPart(entry));
    if (prefix.includes("://")) return href.startsWith(prefix);
    const schemeEnd = href.indexOf("://");
    return schemeEnd >= 0 && href.slice(schemeEnd + 3).startsWith(prefix);
}

function isAllowed(allowed, urls) {
    if (!Array.isArray(allowed)) return false;
    return urls.some((url) => allowed.some((entry) => entryMatches(entry, url)));
}

// A popup's own address is empty or about:blank when the page writes it itself.
function isBlankAddress(url) {
    return typeof url !== "string" || url === "" || /^about:blank([?#]|$)/i.test(url);
}

// decide({ settings, modifiers, popupUrl, openerUrls }) -> { block, reason }
// reason: "disabled", "suspend-key", "allowed" (kept open) or "popup" (closed).
function decide({ settings, modifiers, popupUrl, openerUrls = [] }) {
    const current = normalizeSettings(settings);
    if (current.disabled !== 0) return { block: false, reason: "disabled" };
    if (suspendKeyHeld(current.hotkeyIndex, modifiers)) return { block: false, reason: "suspend-key" };
    const addresses = [popupUrl, ...openerUrls].filter((url) => !isBlankAddress(url));
    if (isAllowed(current.allowed, addresses)) return { block: false, reason: "allowed" };
    return { block: true, reason: "popup" };
}

// What is reported for a refused or closed popup: its own address, or for one the page
// writes itself the address of the first opener that has one (the opening frame, then the
// tab's page).
function reportAddress(popupUrl, openerUrls = []) {
    if (!isBlankAddress(popupUrl)) return popupUrl;
    return openerUrls.find((url) => !isBlankAddress(url)) ?? "about:blank";
}

globalThis.velmoraDecision = Object.freeze({
    DEFAULT_SETTINGS,
    normalizeSettings,
    suspendKeyHeld,
    entryMatches,
    isAllowed,
    isBlankAddress,
    decide,
    reportAddress,
});
