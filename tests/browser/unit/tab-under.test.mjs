import assert from "node:assert/strict";
import { describe, test } from "node:test";

import "../../../browser/extension/evidence.js";
import "../../../browser/extension/tab-under.js";

const { siteOf } = globalThis.velmoraEvidence;
const { TabUnderWatch, ACTIVATION_MS, TAB_UNDER_MS } = globalThis.velmoraTabUnder;

const PAGE = "https://news.example/article";
const STORY = "https://news.example/story";
const AD = "https://ads.example/win";

// The navigate event of a script's navigation of the tab to `destination`, at `now`.
const scripted = (destination, now, more = {}) => ({
    destination,
    pageUrl: PAGE,
    userInitiated: false,
    sameDocument: false,
    cancelable: true,
    navigationType: "push",
    now,
    ...more,
});

describe("which navigation of the tab is a tab-under", () => {
    // [name, steps(watch), navigation, expected verdict]
    const cases = [
        [
            "a window opened in a click, then the tab sent to another site",
            (w) => {
                w.noteActivation(0);
                w.noteOpen(STORY, PAGE, 10);
            },
            scripted(AD, 60),
            { verdict: "tab-under", windowUrl: STORY },
        ],
        [
            "an open the page was refused counts as well (the copy of the page)",
            (w) => {
                w.noteActivation(0);
                assert.equal(w.noteOpen(`${PAGE}#top`, PAGE, 5), "copy");
            },
            scripted(AD, 5),
            { verdict: "tab-under", windowUrl: `${PAGE}#top` },
        ],
        [
            "the user's own new-tab link is a window too",
            (w) => w.noteUserLink(STORY, false, 0),
            scripted(AD, 500),
            { verdict: "tab-under", windowUrl: STORY },
        ],
        [
            "the last moment of the window",
            (w) => {
                w.noteActivation(0);
                w.noteOpen(STORY, PAGE, ACTIVATION_MS);
            },
            scripted(AD, ACTIVATION_MS + TAB_UNDER_MS),
            { verdict: "tab-under", windowUrl: STORY },
        ],
        [
            "a navigation too long after the open",
            (w) => {
                w.noteActivation(0);
                w.noteOpen(STORY, PAGE, 10);
            },
            scripted(AD, 11 + TAB_UNDER_MS),
            { verdict: "go" },
        ],
        [
            "an open too long after the user's activation (a timer's, at load)",
            (w) => {
                w.noteActivation(0);
                assert.equal(w.noteOpen(STORY, PAGE, ACTIVATION_MS + 1), "popup");
            },
            scripted(AD, ACTIVATION_MS + 2),
            { verdict: "go" },
        ],
        ["no window at all (a Pay button)", (w) => w.noteActivation(0), scripted(AD, 10), { verdict: "go" }],
        [
            "the user's same-tab link is no window",
            (w) => w.noteUserLink(STORY, true, 0),
            scripted(AD, 10),
            { verdict: "go" },
        ],
        [
            "within the page's own site",
            (w) => w.noteUserLink(STORY, false, 0),
            scripted("https://login.news.example/done", 10),
            { verdict: "go" },
        ],
        [
            "the user's own navigation",
            (w) => w.noteUserLink(STORY, false, 0),
            scripted(AD, 10, { userInitiated: true }),
            { verdict: "go" },
        ],
        [
            "a navigation within the document",
            (w) => w.noteUserLink(STORY, false, 0),
            scripted(AD, 10, { sameDocument: true }),
            { verdict: "go" },
        ],
        [
            "one that cannot be stopped",
            (w) => w.noteUserLink(STORY, false, 0),
            scripted(AD, 10, { cancelable: false }),
            { verdict: "go" },
        ],
        [
            "back, forward and reload",
            (w) => w.noteUserLink(STORY, false, 0),
            scripted(AD, 10, { navigationType: "traverse" }),
            { verdict: "go" },
        ],
        [
            "an address of no site",
            (w) => w.noteUserLink(STORY, false, 0),
            scripted("about:blank", 10),
            { verdict: "go" },
        ],
        [
            "to where the user's link was to go, after its new tab was refused",
            (w) => {
                w.noteUserLink(AD, true, 0);
                assert.equal(w.noteOpen(AD, PAGE, 5), "land");
                w.land(AD, 6);
            },
            scripted(AD, 10),
            { verdict: "landing" },
        ],
        [
            "elsewhere while the tab is to land",
            (w) => {
                w.noteUserLink(STORY, true, 0);
                w.noteOpen(STORY, PAGE, 5);
                w.land(STORY, 6);
            },
            scripted(AD, 10),
            { verdict: "tab-under", windowUrl: STORY },
        ],
    ];
    for (const [name, steps, navigation, expected] of cases) {
        test(name, () => {
            const watch = new TabUnderWatch(siteOf);
            steps(watch);
            assert.deepEqual(watch.judge(navigation), expected);
        });
    }
});

describe("what a script's open in the user's click is", () => {
    // [name, steps(watch), open url, at, expected]
    const cases = [
        [
            "the address of the same-tab link just clicked",
            (w) => w.noteUserLink(STORY, true, 0),
            STORY,
            5,
            "land",
        ],
        [
            "the same address as the browser writes it",
            (w) => w.noteUserLink("HTTPS://NEWS.example/story", true, 0),
            STORY,
            5,
            "land",
        ],
        ["another address than the link's", (w) => w.noteUserLink(STORY, true, 0), AD, 5, "popup"],
        [
            "a same-tab link to no web address",
            (w) => w.noteUserLink("javascript:void(0)", true, 0),
            "javascript:void(0)",
            5,
            "popup",
        ],
        ["the address of a new-tab link", (w) => w.noteUserLink(STORY, false, 0), STORY, 5, "popup"],
        [
            "the link's address long after its click",
            (w) => w.noteUserLink(STORY, true, 0),
            STORY,
            ACTIVATION_MS + 1,
            "popup",
        ],
        ["the page's own address", (w) => w.noteActivation(0), PAGE, 5, "copy"],
        ["the page's own address at load", () => {}, PAGE, 5, "popup"],
    ];
    for (const [name, steps, url, at, expected] of cases) {
        test(name, () => {
            const watch = new TabUnderWatch(siteOf);
            steps(watch);
            assert.equal(watch.noteOpen(url, PAGE, at), expected);
        });
    }

    test("a landing is pending for as long as a tab-under would be refused", () => {
        const watch = new TabUnderWatch(siteOf);
        assert.equal(watch.landing(0), null);
        watch.land(STORY, 100);
        assert.equal(watch.landing(100 + TAB_UNDER_MS), STORY);
        assert.equal(watch.landing(101 + TAB_UNDER_MS), null);
    });
});
