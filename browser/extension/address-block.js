// Where the browser gives an extension no way to hold a request (Chromium), a page's marked
// open would reach its server in the moment between its window's creation and its close. A
// mark comes before the window: the popup's address is blocked at once, for main-frame
// requests in tabs other than the ones already open, for a moment, so that the window it
// makes shows an error page until the worker closes it. The page's own tab and the user's
// other tabs are never blocked.

// Long past the window's creation (milliseconds after the open) and its close.
export const ARMED_MS = 1000;
const MAX_RULE_ID = 100000;

// The address as a request carries it (no fragment), as an RE2 expression of exactly it.
export function addressPattern(url) {
    let address;
    try {
        address = new URL(url);
    } catch {
        return null;
    }
    if (address.protocol !== "http:" && address.protocol !== "https:") return null;
    address.hash = "";
    return `^${address.href.replace(/[\\^$.|?*+()[\]{}]/g, "\\$&")}$`;
}

export class AddressBlock {
    #rules;
    #timers;
    #log;
    #next = 1;
    #ready;

    // rules: { getSessionRules() -> Promise of rules, updateSessionRules({ addRules,
    // removeRuleIds }) -> Promise } (the browser's declarativeNetRequest);
    // timers: { set(ms, fn) -> handle }.
    constructor({ rules, timers, log = () => {} }) {
        this.#rules = rules;
        this.#timers = timers;
        this.#log = log;
        // A worker that stopped took its timers along: the rules it left would block for good.
        this.#ready = rules
            .getSessionRules()
            .then(
                (left) =>
                    left.length > 0 && rules.updateSessionRules({ removeRuleIds: left.map((r) => r.id) }),
            )
            .catch((error) => this.#log(`cannot clear the blocked addresses: ${error?.message ?? error}`));
    }

    // Blocks `url` in every tab but `openTabIds` for ARMED_MS; resolves to whether it was
    // blocked.
    async arm(url, openTabIds) {
        const regexFilter = addressPattern(url);
        if (!regexFilter) return false;
        await this.#ready;
        const id = this.#next;
        this.#next = (this.#next % MAX_RULE_ID) + 1;
        const rule = {
            id,
            priority: 1,
            action: { type: "block" },
            condition: { regexFilter, resourceTypes: ["main_frame"], excludedTabIds: [...openTabIds] },
        };
        try {
            await this.#rules.updateSessionRules({ removeRuleIds: [id], addRules: [rule] });
        } catch (error) {
            this.#log(`cannot block ${url}: ${error?.message ?? error}`);
            return false;
        }
        this.#timers.set(ARMED_MS, () =>
            this.#rules.updateSessionRules({ removeRuleIds: [id] }).catch(() => {}),
        );
        return true;
    }
}
