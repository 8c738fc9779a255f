// The shared table's cases for the ways around the page's wrapper, each refused in the page
// (null, no window, no request, one report), and for the links that are not the user's: refused
// as they are clicked where the frame can, else closed before their address is asked for
// (`unrequested`). See cases.mjs for a case's fields.
const trickPage = (trick) => (site, id) => `${site.a}/escape.html?trick=${trick}&case=${id}`;
const popup = (site, id, n = 0) => `${site.a}/popup/${id}/${n}`;
const refused = (n = 0) => ({ fate: "refused", url: (site, id) => popup(site, id, n) });

export const ESCAPE_CASES = [
    {
        id: "javascript-frame",
        name: "a javascript: frame's open, taken at load and called in a click, is refused",
        page: trickPage("javascript-frame"),
        act: ({ page }) => page.click("#go"),
        popups: [refused()],
        returned: ["null"],
        reports: (site, id) => [popup(site, id)],
    },
    {
        id: "keyed-click",
        name: "a script's Ctrl click on a plain link is refused",
        page: trickPage("keyed-click"),
        act: ({ page }) => page.click("#go"),
        popups: [refused()],
        returned: ["null"],
        reports: (site, id) => [popup(site, id)],
    },
    {
        id: "fresh-frames",
        name: "the open of frames made in the click (srcdoc, data:, a slow address) before their documents come is refused",
        page: trickPage("fresh-frames"),
        act: ({ page }) => page.click("#go"),
        popups: [refused(0), refused(1), refused(2)],
        returned: ["null", "null", "null"],
        reports: (site, id) => [popup(site, id, 0), popup(site, id, 1), popup(site, id, 2)],
    },
    {
        id: "removed-frame",
        name: "a removed frame's saved open is refused and reported",
        page: trickPage("removed-frame"),
        act: ({ page }) => page.click("#go"),
        popups: [refused()],
        returned: ["null"],
        reports: (site, id) => [popup(site, id)],
    },
    {
        id: "frames-index",
        name: "frames reached by frames[i] and by name are refused",
        page: trickPage("frames-index"),
        act: ({ page }) => page.click("#go"),
        popups: [refused(0), refused(1)],
        returned: ["null", "null"],
        reports: (site, id) => [popup(site, id, 0), popup(site, id, 1)],
    },
    {
        id: "swap-unrequested",
        name: "links swapped to another site on the press are stopped before their address is asked for",
        page: (site, id) => `${site.a}/links.html?trick=swap&case=${id}`,
        act: async ({ page }) => {
            await page.click("#swap-pointer");
            await page.click("#swap-mouse");
        },
        popups: ["blocked", "blocked"],
        unrequested: (site, id) => [`${site.b}/popup/${id}/0`, `${site.b}/popup/${id}/1`],
        reports: (site, id) => [`${site.b}/popup/${id}/0`, `${site.b}/popup/${id}/1`],
    },
    {
        id: "swap-click",
        name: "a link swapped to another site in its click handler is stopped before its address is asked for",
        page: trickPage("swap-click"),
        act: ({ page }) => page.click("#swap-click"),
        popups: ["blocked"],
        unrequested: (site, id) => [`${site.b}/popup/${id}/0`],
        reports: (site, id) => [`${site.b}/popup/${id}/0`],
    },
];
