// Where `cmake --install` puts the browser side, staged into a temporary folder: for a system
// prefix, the extension where Debian's Chromium and Firefox ESR load it for every user, with
// the host's manifests allowing exactly that extension; for a user's own prefix, everything
// under the prefix for the user to load. No browser policy in either.
//   VELMORA_BUILD_DIR=build node --test tests/browser/install/install-layout.test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";

const REPO = path.resolve(new URL("../../..", import.meta.url).pathname);
const build = process.env.VELMORA_BUILD_DIR ?? path.join(REPO, "build");
const ADDON_ID = "velmora@velmora.invalid";
const FIREFOX_APP = "{ec8030f7-c20a-464f-9b0e-13a3a9e97384}";
const SYSTEM = {
    chromium: "usr/share/chromium/extensions/velmora",
    firefox: `usr/share/mozilla/extensions/${FIREFOX_APP}/${ADDON_ID}`,
    chromiumHost: "etc/chromium/native-messaging-hosts/org.velmora.host.json",
    firefoxHost: "usr/lib/mozilla/native-messaging-hosts/org.velmora.host.json",
};
const DEBIAN_FILES = [
    "share/lintian/overrides/velmora",
    "share/doc/velmora/changelog.Debian.gz",
    "share/doc/velmora/README.Debian",
];

const root = mkdtempSync(path.join(os.tmpdir(), "velmora-install-layout-"));
after(() => rmSync(root, { recursive: true, force: true }));

const stages = new Map();
function install(prefix) {
    if (!stages.has(prefix)) {
        const stage = mkdtempSync(path.join(root, "stage-"));
        execFileSync("cmake", ["--install", build, "--prefix", prefix], {
            // A staged install registers nothing; the private folders make sure of it.
            env: {
                ...process.env,
                DESTDIR: stage,
                HOME: path.join(root, "home"),
                XDG_CONFIG_HOME: path.join(root, "config"),
                XDG_DATA_HOME: path.join(root, "data"),
            },
            stdio: "pipe",
        });
        stages.set(prefix, stage);
    }
    return stages.get(prefix);
}

const json = (file) => JSON.parse(readFileSync(file, "utf8"));
const filesUnder = (dir) =>
    execFileSync("find", [".", "-type", "f"], { cwd: dir, encoding: "utf8" })
        .split("\n")
        .filter(Boolean)
        .map((f) => f.replace(/^\.\//, ""))
        .sort();
const unzip = (archive, member) => execFileSync("unzip", ["-p", archive, member]);
const members = (archive) =>
    execFileSync("unzip", ["-Z1", archive], { encoding: "utf8" })
        .split("\n")
        .filter((line) => line && !line.endsWith("/"))
        .sort();

// Chromium's id of an extension with this manifest key: the first 32 hex digits of the key's
// SHA-256, each written as a letter a-p.
function chromiumId(key) {
    const digest = createHash("sha256").update(Buffer.from(key, "base64")).digest("hex").slice(0, 32);
    return [...digest].map((d) => String.fromCharCode(97 + parseInt(d, 16))).join("");
}

// The Firefox add-on is the Chromium extension's files, with Firefox's manifest.
function assertSameScripts(chromiumDir, firefoxDir) {
    const files = filesUnder(chromiumDir);
    assert.deepEqual(filesUnder(firefoxDir), files);
    for (const file of files.filter((f) => f !== "manifest.json"))
        assert.ok(
            readFileSync(path.join(firefoxDir, file)).equals(readFileSync(path.join(chromiumDir, file))),
            `${file} differs`,
        );
    const firefox = json(path.join(firefoxDir, "manifest.json"));
    const original = json(path.join(chromiumDir, "manifest.json"));
    assert.equal(firefox.browser_specific_settings.gecko.id, ADDON_ID);
    assert.deepEqual(firefox.background, { scripts: [original.background.service_worker], type: "module" });
    assert.equal(firefox.key, undefined);
    // The same, but for how each browser keeps a popup's first request from its server.
    assert.deepEqual(firefox.permissions, [
        ...original.permissions.filter((p) => p !== "declarativeNetRequestWithHostAccess"),
        "webRequest",
        "webRequestBlocking",
    ]);
    assert.deepEqual(firefox.host_permissions, original.host_permissions);
    assert.deepEqual(firefox.content_scripts, original.content_scripts);
    assert.equal(firefox.version, original.version);
}

function assertNoPolicy(stage) {
    assert.deepEqual(
        execFileSync("find", [".", "-name", "policies.json*"], { cwd: stage, encoding: "utf8" }),
        "",
    );
}

describe("a system prefix: where Debian's browsers load it", () => {
    for (const prefix of ["/usr", "/usr/local"]) {
        test(`prefix ${prefix}: the Chromium extension, whose key gives the id the host allows`, () => {
            const stage = install(prefix);
            const manifest = json(path.join(stage, SYSTEM.chromium, "manifest.json"));
            const id = chromiumId(manifest.key);
            assert.equal(id, readFileSync(path.join(REPO, "browser/extension/EXTENSION_ID"), "utf8").trim());
            const host = json(path.join(stage, SYSTEM.chromiumHost));
            assert.deepEqual(host.allowed_origins, [`chrome-extension://${id}/`]);
            assert.ok(host.path.startsWith(`${prefix}/`), host.path);
            assert.ok(existsSync(path.join(stage, host.path)), `no host at ${host.path}`);
            for (const file of [manifest.background.service_worker, ...Object.values(manifest.icons)])
                assert.ok(existsSync(path.join(stage, SYSTEM.chromium, file)), file);
        });

        test(`prefix ${prefix}: the Firefox add-on in a folder named by its id, which the host allows`, () => {
            const stage = install(prefix);
            const folder = path.join(stage, SYSTEM.firefox);
            assert.equal(
                json(path.join(folder, "manifest.json")).browser_specific_settings.gecko.id,
                path.basename(folder),
            );
            const host = json(path.join(stage, SYSTEM.firefoxHost));
            assert.equal(host.name, "org.velmora.host");
            assert.equal(host.type, "stdio");
            assert.deepEqual(host.allowed_extensions, [path.basename(folder)]);
            assert.equal(host.allowed_origins, undefined);
            assert.ok(existsSync(path.join(stage, host.path)), `no host at ${host.path}`);
            assertSameScripts(path.join(stage, SYSTEM.chromium), folder);
        });

        test(`prefix ${prefix}: nothing for a user to load by hand, and no policy`, () => {
            const stage = install(prefix);
            assert.equal(existsSync(path.join(stage, prefix, "share/velmora/browser-extension")), false);
            assertNoPolicy(stage);
        });
    }

    test("only the staged /usr install, as the package makes it, has Debian's own files", () => {
        for (const file of DEBIAN_FILES) assert.ok(existsSync(path.join(install("/usr"), "usr", file)), file);
        for (const file of DEBIAN_FILES)
            assert.equal(existsSync(path.join(install("/usr/local"), "usr/local", file)), false, file);
    });
});

describe("a user's own prefix: everything under it", () => {
    test("the unpacked extension for Chromium, the add-on for Firefox unpacked and as .xpi", () => {
        const prefix = path.join(root, "own-prefix");
        const stage = install(prefix);
        const base = path.join(stage, prefix, "share/velmora/browser-extension");
        assert.equal(
            chromiumId(json(path.join(base, "chromium/manifest.json")).key),
            readFileSync(path.join(REPO, "browser/extension/EXTENSION_ID"), "utf8").trim(),
        );
        assertSameScripts(path.join(base, "chromium"), path.join(base, "firefox"));
        const xpi = path.join(base, `${ADDON_ID}.xpi`);
        assert.deepEqual(members(xpi), filesUnder(path.join(base, "firefox")));
        for (const file of members(xpi))
            assert.ok(
                unzip(xpi, file).equals(readFileSync(path.join(base, "firefox", file))),
                `${file} differs`,
            );
    });

    test("no file outside the prefix, no policy, no Debian packaging files", () => {
        const prefix = path.join(root, "own-prefix");
        const stage = install(prefix);
        for (const dir of ["etc", "usr"]) assert.equal(existsSync(path.join(stage, dir)), false, dir);
        assertNoPolicy(stage);
        for (const file of DEBIAN_FILES)
            assert.equal(existsSync(path.join(stage, prefix, file)), false, file);
    });
});
