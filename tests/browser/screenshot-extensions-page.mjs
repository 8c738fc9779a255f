// Loads the unpacked extension into a fresh headless Chromium the way a user's "Load
// unpacked" does (the DevTools protocol's Extensions.loadUnpacked, which takes the same
// path), checks that it gets its fixed id, and saves a picture of chrome://extensions with
// Developer mode on.
//
//   node tests/browser/screenshot-extensions-page.mjs [EXTENSION_DIR] [OUTPUT_PNG]
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { Chromium, chromiumAvailable } from "./e2e/chromium.mjs";

const repo = path.resolve(new URL("../..", import.meta.url).pathname);
const extensionDir = path.resolve(process.argv[2] ?? path.join(repo, "browser", "extension"));
const output = path.resolve(
    process.argv[3] ?? path.join(repo, "docs", "screenshots", "chromium-extensions.png"),
);
const expectedId = readFileSync(path.join(repo, "browser", "extension", "EXTENSION_ID"), "utf8").trim();

if (!chromiumAvailable()) {
    console.error("no Chromium installed");
    process.exit(1);
}
const root = mkdtempSync(path.join(os.tmpdir(), "velmora-extensions-page-"));
const profileDir = path.join(root, "profile");
mkdirSync(path.join(profileDir, "Default"), { recursive: true });
writeFileSync(
    path.join(profileDir, "Default", "Preferences"),
    JSON.stringify({ extensions: { ui: { developer_mode: true } } }),
);
const browser = await Chromium.launch({
    profileDir,
    env: { ...process.env, HOME: root },
    extraArgs: ["--enable-unsafe-extension-debugging", "--lang=en-US", "--hide-scrollbars"],
});
try {
    const { id } = await browser.devtools.send("Extensions.loadUnpacked", { path: extensionDir });
    if (id !== expectedId) throw new Error(`the extension got the id ${id}, not ${expectedId}`);
    const page = await browser.open("chrome://extensions/");
    await page.send("Emulation.setDeviceMetricsOverride", {
        width: 1000,
        height: 560,
        deviceScaleFactor: 1,
        mobile: false,
    });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const { data } = await page.send("Page.captureScreenshot", { format: "png" });
    mkdirSync(path.dirname(output), { recursive: true });
    writeFileSync(output, Buffer.from(data, "base64"));
    console.log(`loaded ${extensionDir} as ${id}; picture: ${output}`);
} finally {
    await browser.close();
    rmSync(root, { recursive: true, force: true });
}
