import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { displayAddress } from "../../../browser/extension/address-text.js";

describe("an address as the report shows it", () => {
    // [name, address as the browser writes it, as shown]
    const cases = [
        ["Chinese characters", "http://a.example/%E4%B8%AD%E6%96%87/", "http://a.example/中文/"],
        ["lower-case escapes, in the query", "http://a.example/?q=%e4%b8%ad", "http://a.example/?q=中"],
        [
            "Latin letters and the euro sign the code page holds",
            "http://a.example/%C3%A9%E2%82%AC",
            "http://a.example/é€",
        ],
        [
            "a character the code page lacks stays escaped",
            "http://a.example/%F0%9F%98%80%E4%B8%AD",
            "http://a.example/%F0%9F%98%80中",
        ],
        ["a private-use character stays escaped", "http://a.example/%EE%80%80", "http://a.example/%EE%80%80"],
        [
            "ASCII escapes keep their meaning",
            "http://a.example/a%20b%2Fc%25d",
            "http://a.example/a%20b%2Fc%25d",
        ],
        [
            "a character cut short stays escaped, the next is shown",
            "http://a.example/%E4%B8%E4%B8%AD",
            "http://a.example/%E4%B8中",
        ],
        ["an overlong form is no character", "http://a.example/%C0%AF", "http://a.example/%C0%AF"],
        ["a surrogate is no character", "http://a.example/%ED%A0%80", "http://a.example/%ED%A0%80"],
        ["no escapes at all", "http://a.example/plain?x=1", "http://a.example/plain?x=1"],
    ];
    for (const [name, address, shown] of cases) {
        test(name, () => assert.equal(displayAddress(address), shown));
    }
});
