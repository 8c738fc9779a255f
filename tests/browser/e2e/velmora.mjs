// A running velmora in private folders: its runtime, config, data and home directories and
// its install directory all live under one temporary root, and the browser gets the same
// environment so that the native host it starts meets the same record.
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

const LOG_LINE = /^\[\d\d:\d\d:\d\d\] killed : (.*)$/;

export class Velmora {
    #child = null;
    #exited = null;

    // scriptedBinary: the same program with a scripted user, which can tell what its Allowed
    // page shows (see start).
    constructor({ root, velmoraBinary, setupBinary, scriptedBinary }) {
        this.root = root;
        this.velmoraBinary = velmoraBinary;
        this.setupBinary = setupBinary;
        this.scriptedBinary = scriptedBinary;
        this.installDir = path.join(root, "install");
        this.env = {
            PATH: process.env.PATH ?? "/usr/bin:/bin",
            XDG_RUNTIME_DIR: path.join(root, "runtime"),
            XDG_CONFIG_HOME: path.join(root, "config"),
            XDG_DATA_HOME: path.join(root, "data"),
            HOME: path.join(root, "home"),
            QT_QPA_PLATFORM: "offscreen",
            TZ: "UTC",
            LC_ALL: "C.UTF-8",
        };
    }

    // Folders, the registered install directory and the settings: StartWithIE=0, so that
    // the host starts no velmora by itself; no sounds or icon flashing.
    prepare({ hotkeyIndex, allowed }) {
        for (const dir of [
            this.env.XDG_RUNTIME_DIR,
            this.env.XDG_CONFIG_HOME,
            this.env.XDG_DATA_HOME,
            this.env.HOME,
            this.installDir,
        ])
            mkdirSync(dir, { recursive: true });
        chmodSync(this.env.XDG_RUNTIME_DIR, 0o700);
        execFileSync(this.setupBinary, ["install-path", this.installDir], { env: this.env, stdio: "pipe" });
        writeFileSync(
            path.join(this.installDir, "option.ini"),
            [
                "[GENERAL]",
                "StartWithIE=0",
                "Startup=0",
                "SaveLog=1",
                "[NOTIFICATION]",
                "SOUNDPC=0",
                "SOUNDWAV=0",
                "FLASHICON=0",
                "[HOTKEY]",
                `DISABLE=${hotkeyIndex}`,
                "",
            ].join("\r\n"),
        );
        this.setAllowed(allowed);
    }

    // The list as the control centre writes it; each character is one byte, as allowedFile
    // reads them, so that the file's code page 936 comes back as it was.
    setAllowed(lines) {
        writeFileSync(
            path.join(this.installDir, "WhiteList.txt"),
            lines.map((l) => `${l}\r\n`).join(""),
            "latin1",
        );
    }

    // The list as WhiteList.txt holds it now, one character a byte.
    allowedFile() {
        const file = path.join(this.installDir, "WhiteList.txt");
        return existsSync(file) ? readFileSync(file, "latin1").split(/\r?\n/).slice(0, -1) : [];
    }

    get running() {
        return this.#child !== null;
    }

    // Whether the running program tells what its Allowed page shows.
    get watched() {
        return this.#child !== null && this.#watched;
    }

    // The lines of the Allowed page as the watched program last told them.
    allowedPage() {
        return this.#allowedPage;
    }

    #watched = false;
    #allowedPage = [];

    // `watched`: the program with a scripted user that prints the Allowed page's lines
    // whenever they change.
    start({ watched = false } = {}) {
        if (this.#child) return;
        this.stderr = "";
        this.#watched = watched;
        this.#allowedPage = [];
        const child = watched
            ? spawn(this.scriptedBinary, ["allowed-page"], {
                  env: this.env,
                  detached: true,
                  stdio: ["ignore", "pipe", "pipe"],
              })
            : spawn(this.velmoraBinary, [], {
                  env: this.env,
                  detached: true,
                  stdio: ["ignore", "ignore", "pipe"],
              });
        child.stderr.on("data", (chunk) => {
            this.stderr = (this.stderr + chunk).slice(-10000);
        });
        if (watched) {
            let pending = "";
            child.stdout.on("data", (chunk) => {
                const lines = (pending + chunk.toString("latin1")).split("\n");
                pending = lines.pop();
                for (const line of lines.filter((l) => l.startsWith("allowed")))
                    this.#allowedPage = line.split("\t").slice(1);
            });
        }
        this.#exited = new Promise((resolve) =>
            child.on("exit", (code, signal) => resolve({ code, signal })),
        );
        this.#child = child;
    }

    // SIGTERM ends it the way its exit command does: it publishes blocking off first.
    async stop(signal = "SIGTERM") {
        const child = this.#child;
        if (!child) return null;
        this.#child = null;
        try {
            process.kill(child.pid, signal);
        } catch {
            // Ended already.
        }
        const timeout = new Promise((resolve) => setTimeout(resolve, 10000, "timeout"));
        const result = await Promise.race([this.#exited, timeout]);
        if (result === "timeout") {
            process.kill(child.pid, "SIGKILL");
            await this.#exited;
            throw new Error(`velmora did not end on ${signal}: ${this.stderr}`);
        }
        return result;
    }

    // Gone without its exit: the record keeps blocking on, as after a crash.
    kill() {
        return this.stop("SIGKILL");
    }

    // The addresses of Log.txt's report lines, in order.
    reportLines() {
        const file = path.join(this.installDir, "Log.txt");
        if (!existsSync(file)) return [];
        return readFileSync(file, "latin1")
            .split(/\r?\n/)
            .map((line) => LOG_LINE.exec(line)?.[1])
            .filter((url) => url !== undefined);
    }
}
