import assert from "node:assert/strict";
import { describe, test } from "node:test";

import "../../../browser/extension/evidence.js";

const { EvidenceBook, linkFollowsPress } = globalThis.velmoraEvidence;

const TAB = 7;
const LINK = "http://a.example/page";

describe("which new tab a user's link activation explains", () => {
    // [name, steps(book), tab, url, at, expected]
    const cases = [
        [
            "a click on the link",
            (b) => b.noteLink(TAB, "click", LINK, 0),
            TAB,
            LINK,
            10,
            { userLink: true, scripted: false },
        ],
        [
            "a press before its click is there",
            (b) => b.noteLink(TAB, "press", LINK, 0),
            TAB,
            LINK,
            10,
            { userLink: true, scripted: false },
        ],
        [
            "a middle click",
            (b) => b.noteLink(TAB, "aux", LINK, 0),
            TAB,
            LINK,
            10,
            { userLink: true, scripted: false },
        ],
        [
            "the address as the browser writes it",
            (b) => b.noteLink(TAB, "click", "HTTP://A.example", 0),
            TAB,
            "http://a.example/",
            10,
            { userLink: true, scripted: false },
        ],
        [
            "another address is not explained",
            (b) => b.noteLink(TAB, "click", LINK, 0),
            TAB,
            "http://ads.example/",
            10,
            { userLink: false, scripted: false },
        ],
        [
            "another tab is not explained",
            (b) => b.noteLink(TAB, "click", LINK, 0),
            TAB + 1,
            LINK,
            10,
            { userLink: false, scripted: false },
        ],
        [
            "a click is stale after 3 s",
            (b) => b.noteLink(TAB, "click", LINK, 0),
            TAB,
            LINK,
            3001,
            { userLink: false, scripted: false },
        ],
        [
            "the context menu lasts a minute",
            (b) => b.noteLink(TAB, "menu", LINK, 0),
            TAB,
            LINK,
            59000,
            { userLink: true, scripted: false },
        ],
        [
            "a form submit matches with a query",
            (b) => b.noteLink(TAB, "submit", "http://a.example/find", 0),
            TAB,
            "http://a.example/find?q=x",
            10,
            { userLink: true, scripted: false },
        ],
        [
            "a link does not match with a query",
            (b) => b.noteLink(TAB, "click", "http://a.example/find", 0),
            TAB,
            "http://a.example/find?q=x",
            10,
            { userLink: false, scripted: false },
        ],
        [
            "an unknown kind counts for nothing",
            (b) => b.noteLink(TAB, "hover", LINK, 0),
            TAB,
            LINK,
            10,
            { userLink: false, scripted: false },
        ],
        [
            "a scripted open of the address",
            (b) => b.noteScripted(TAB, LINK, 0),
            TAB,
            LINK,
            10,
            { userLink: false, scripted: true },
        ],
        [
            "a scripted blank open",
            (b) => b.noteScripted(TAB, "about:blank", 0),
            TAB,
            "about:blank",
            10,
            { userLink: false, scripted: true },
        ],
        [
            "a user's click wins over a script's open",
            (b) => {
                b.noteScripted(TAB, LINK, 0);
                b.noteLink(TAB, "click", LINK, 0);
            },
            TAB,
            LINK,
            10,
            { userLink: true, scripted: false },
        ],
        [
            "forgotten tab",
            (b) => {
                b.noteLink(TAB, "click", LINK, 0);
                b.forgetTab(TAB);
            },
            TAB,
            LINK,
            10,
            { userLink: false, scripted: false },
        ],
    ];
    for (const [name, steps, tab, url, at, expected] of cases) {
        test(name, () => {
            const book = new EvidenceBook();
            steps(book);
            assert.deepEqual(book.classify(tab, url, at), expected);
        });
    }
});

describe("one activation explains one tab", () => {
    test("a press and its click open one tab, not two", () => {
        const book = new EvidenceBook();
        book.noteLink(TAB, "press", LINK, 0);
        book.noteLink(TAB, "click", LINK, 5);
        assert.equal(book.classify(TAB, LINK, 10).userLink, true);
        assert.equal(book.classify(TAB, LINK, 11).userLink, false);
    });
    test("two clicks open two tabs", () => {
        const book = new EvidenceBook();
        book.noteLink(TAB, "click", LINK, 0);
        book.noteLink(TAB, "click", LINK, 100);
        assert.equal(book.classify(TAB, LINK, 110).userLink, true);
        assert.equal(book.classify(TAB, LINK, 111).userLink, true);
        assert.equal(book.classify(TAB, LINK, 112).userLink, false);
    });
});

describe("modifier keys", () => {
    test("the last snapshot of a tab is what counts", () => {
        const book = new EvidenceBook();
        book.noteModifiers(TAB, { ctrl: true, shift: false, alt: false });
        book.noteModifiers(TAB, { ctrl: false, shift: true, alt: false });
        assert.deepEqual(book.modifiers(TAB), { ctrl: false, shift: true, alt: false });
        assert.deepEqual(book.modifiers(TAB + 1), { ctrl: false, shift: false, alt: false });
    });
    test("only true is held", () => {
        const book = new EvidenceBook();
        book.noteModifiers(TAB, { ctrl: "yes", shift: 1, alt: true });
        assert.deepEqual(book.modifiers(TAB), { ctrl: false, shift: false, alt: true });
    });
});

describe("whether a link changed after its press is still the user's", () => {
    const PAGE = "https://www.search.example/results?q=shoes";
    // [name, pressed address, address at the click, page addresses, expected]
    const cases = [
        ["unchanged", "https://shop.example/a", "https://shop.example/a", [PAGE], true],
        [
            "to the page's own site: a click-tracking redirect",
            "https://shop.example/a",
            "https://www.search.example/url?q=https%3A%2F%2Fshop.example%2Fa",
            [PAGE],
            true,
        ],
        [
            "to another host of the page's site",
            "https://shop.example/a",
            "https://l.search.example/l.php?u=x",
            [PAGE],
            true,
        ],
        [
            "within the pressed address's site",
            "https://shop.example/a",
            "https://cdn.shop.example/a",
            [PAGE],
            true,
        ],
        ["to another site: the swap", "https://shop.example/a", "https://ads.example/win", [PAGE], false],
        [
            "a look-alike name is another site",
            "https://shop.example/a",
            "https://search.example.ads.example/",
            [PAGE],
            false,
        ],
        [
            "under a country's second level the name is the site",
            "https://news.example.co.uk/a",
            "https://ads.other.co.uk/",
            ["https://www.example.co.uk/"],
            false,
        ],
        [
            "under a country's second level, the same name",
            "https://news.example.co.uk/a",
            "https://track.example.co.uk/r",
            ["https://www.example.co.uk/"],
            true,
        ],
        [
            "one IP address is not another",
            "http://127.0.0.1:8000/a",
            "http://127.0.0.2:8000/ad",
            ["http://127.0.0.1:8000/"],
            false,
        ],
        [
            "another port of the page's host is the same site",
            "http://127.0.0.1:8000/a",
            "http://127.0.0.1:9000/r",
            ["http://127.0.0.1:8000/"],
            true,
        ],
        [
            "to an address with no host",
            "https://shop.example/a",
            "javascript:void(0)",
            ["about:blank"],
            false,
        ],
        [
            "the frame's site counts as the page's",
            "https://shop.example/a",
            "https://ads.example/r",
            [PAGE, "https://frame.ads.example/slot"],
            true,
        ],
    ];
    for (const [name, pressed, href, pages, expected] of cases) {
        test(name, () => {
            assert.equal(linkFollowsPress(pressed, href, pages), expected);
        });
    }
});
