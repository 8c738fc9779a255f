// What `cmake --install` gives Firefox, staged into a temporary folder: the host's manifest
// where Firefox looks for every user (only for a system prefix), the add-on as an .xpi made
// from the same scripts as the Chromium extension, and the policy that installs that .xpi
// from where it really is.
//   VELMORA_BUILD_DIR=build node --test tests/browser/install/firefox-install.test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";

const REPO = path.resolve(new URL("../../..", import.meta.url).pathname);
const build = process.env.VELMORA_BUILD_DIR ?? path.join(REPO, "build");
const ADDON_ID = "velmora@velmora.invalid";
const XPI = `share/velmora/browser-extension/${ADDON_ID}.xpi`;
const HOST_MANIFEST = "/usr/lib/mozilla/native-messaging-hosts/org.velmora.host.json";

const root = mkdtempSync(path.join(os.tmpdir(), "velmora-firefox-install-"));
after(() => rmSync(root, { recursive: true, force: true }));

function install(prefix) {
    const stage = mkdtempSync(path.join(root, "stage-"));
    execFileSync("cmake", ["--install", build, "--prefix", prefix], {
        // A staged install registers nothing; the private folders make sure of it.
        env: {
            ...process.env, DESTDIR: stage, HOME: path.join(root, "home"),
            XDG_CONFIG_HOME: path.join(root, "config"), XDG_DATA_HOME: path.join(root, "data"),
        },
        stdio: "pipe",
    });
    return stage;
}

const json = (file) => JSON.parse(readFileSync(file, "utf8"));
const unzip = (archive, member) => execFileSync("unzip", ["-p", archive, member]);
const members = (archive) => execFileSync("unzip", ["-Z1", archive], { encoding: "utf8" })
    .split("\n").filter((line) => line && !line.endsWith("/")).sort();

describe("install for Firefox", () => {
    for (const prefix of ["/usr", "/usr/local"]) {
        test(`prefix ${prefix}: the host's manifest names the add-on and the installed host`, () => {
            const stage = install(prefix);
            const manifest = json(path.join(stage, HOST_MANIFEST));
            assert.equal(manifest.name, "org.velmora.host");
            assert.equal(manifest.type, "stdio");
            assert.deepEqual(manifest.allowed_extensions, [ADDON_ID]);
            assert.equal(manifest.allowed_origins, undefined);
            assert.ok(existsSync(path.join(stage, manifest.path)), `no host at ${manifest.path}`);
            assert.ok(manifest.path.startsWith(`${prefix}/`), manifest.path);
        });
    }

    test("a user's own prefix leaves Firefox's system folder alone", () => {
        const stage = install(path.join(root, "own-prefix"));
        assert.equal(existsSync(path.join(stage, "usr/lib/mozilla")), false);
    });

    test("the policy installs the .xpi from its installed path with signing off", () => {
        const prefix = "/usr/local";
        const stage = install(prefix);
        const policies = json(path.join(stage, prefix, "share/velmora/firefox/policies.json")).policies;
        const url = policies.ExtensionSettings[ADDON_ID].install_url;
        assert.equal(url, `file://${prefix}/${XPI}`);
        assert.ok(existsSync(path.join(stage, new URL(url).pathname)), "no .xpi where the policy says");
        assert.equal(policies.ExtensionSettings[ADDON_ID].installation_mode, "normal_installed");
        assert.equal(policies.Preferences["xpinstall.signatures.required"].Value, false);
    });

    test("the .xpi is the Chromium extension's scripts with Firefox's manifest", () => {
        const stage = install("/usr");
        const xpi = path.join(stage, "usr", XPI);
        const chromium = path.join(stage, "usr/share/velmora/browser-extension/chromium");
        const chromiumFiles = execFileSync("find", [".", "-type", "f"], { cwd: chromium, encoding: "utf8" })
            .split("\n").filter(Boolean).map((f) => f.replace(/^\.\//, "")).sort();
        assert.deepEqual(members(xpi), chromiumFiles);
        for (const file of chromiumFiles.filter((f) => f !== "manifest.json"))
            assert.ok(unzip(xpi, file).equals(readFileSync(path.join(chromium, file))), `${file} differs`);

        const firefox = JSON.parse(unzip(xpi, "manifest.json").toString("utf8"));
        const original = json(path.join(chromium, "manifest.json"));
        assert.equal(firefox.browser_specific_settings.gecko.id, ADDON_ID);
        assert.deepEqual(firefox.background, { scripts: [original.background.service_worker], type: "module" });
        assert.equal(firefox.key, undefined);
        assert.deepEqual(firefox.permissions, original.permissions);
        assert.deepEqual(firefox.content_scripts, original.content_scripts);
        assert.equal(firefox.version, original.version);
        // The unpacked folder beside it holds the same manifest.
        assert.deepEqual(json(path.join(stage, "usr/share/velmora/browser-extension/firefox/manifest.json")), firefox);
    });
});
