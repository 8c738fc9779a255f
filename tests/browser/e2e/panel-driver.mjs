// What both browsers' drivers share for the toolbar button: the extension's own look-ups (run
// in one of its pages or its worker, where its API is) and the reading of its panel (a page
// the driver attached to, with evaluate and click).
import { until } from "./runner.mjs";

const API = "(globalThis.browser ?? globalThis.chrome)";

// The id of the tab whose page is `url`, from the list the extension keeps for the badge;
// null while it keeps none for that page.
export const tabOfPage = (url) => `${API}.storage.session.get(null).then((all) => {
    const found = Object.entries(all).find(([key, record]) =>
        key.startsWith("tab-") && record && record.page === ${JSON.stringify(url)});
    return found ? Number(found[0].slice(4)) : null;
})`;

export const badgeOf = (tabId) => `${API}.action.getBadgeText({ tabId: ${Number(tabId)} })`;

// The panel once it has drawn what the extension keeps.
export async function panelReady(page) {
    await until("the panel", () => page.evaluate("document.body?.dataset.ready === '1'").catch(() => false));
    return page;
}

// What the panel shows, as text.
export function readPanel(page) {
    return page.evaluate(`(() => {
        const text = (id) => document.getElementById(id).hidden ? null : document.getElementById(id).textContent;
        const allow = document.getElementById("allow");
        return {
            blocking: text("blocking"),
            note: text("velmora"),
            heading: text("count"),
            popups: [...document.querySelectorAll("#popups li")].map((item) => ({
                time: item.querySelector(".time").textContent,
                address: item.querySelector(".address").textContent,
                openable: !item.querySelector(".open").disabled,
            })),
            allow: allow.hidden ? null : { label: allow.textContent, enabled: !allow.disabled },
            said: text("allow-result"),
            hint: text("hint"),
        };
    })()`);
}
