// The port to the native host: reports go out in order, wait (bounded) while no port is up,
// and the port is opened again with a back-off when it goes down. Requests that a person is
// waiting for go out only on a port that is up, and never wait.
//
// A port exists at once after connectNative, but when the host cannot be started it goes
// down again a moment later and whatever was posted on it is gone. The host says nothing
// until it has seen the control centre, so a new port is trusted with reports only once it
// has stayed up a little while or has sent a message.

export const DEFAULTS = Object.freeze({
    maxPending: 1000,
    trustAfterMs: 300,
    firstBackoffMs: 1000,
    maxBackoffMs: 30000,
    // A port that stayed up this long was a working host: the next failure starts the
    // back-off again from its first step.
    steadyAfterMs: 10000,
});

export class HostLink {
    #connect;
    #onSettings;
    #onReply;
    #onState;
    #timers;
    #now;
    #log;
    #options;
    #pending = [];
    #port = null;
    #trusted = false;
    #openedAt = 0;
    #heard = false;
    #trustTimer = null;
    #retryTimer = null;
    #backoff;
    #dropped = 0;

    // connect() -> a port with postMessage, onMessage.addListener, onDisconnect.addListener.
    // onSettings(message): the host's settings; onReply(message): any other message of the
    // host; onState(up): a port became trusted (true) or the trusted port went down (false).
    // timers: { set(ms, fn) -> handle, clear(handle) }.
    constructor({
        connect,
        onSettings,
        onReply = () => {},
        onState = () => {},
        timers,
        now,
        log = () => {},
        options = {},
    }) {
        this.#connect = connect;
        this.#onSettings = onSettings;
        this.#onReply = onReply;
        this.#onState = onState;
        this.#timers = timers;
        this.#now = now;
        this.#log = log;
        this.#options = { ...DEFAULTS, ...options };
        this.#backoff = this.#options.firstBackoffMs;
    }

    get pending() {
        return [...this.#pending];
    }
    get connected() {
        return this.#port !== null;
    }
    get dropped() {
        return this.#dropped;
    }

    start() {
        if (!this.#port && this.#retryTimer === null) this.#open();
    }

    report(url) {
        this.#pending.push(url);
        if (this.#pending.length > this.#options.maxPending) {
            this.#pending.shift();
            this.#dropped += 1;
            this.#log(`report queue full: the oldest report was dropped (${this.#dropped} so far)`);
        }
        this.#flush();
    }

    // Posts `message` at once on a port that is trusted with reports; false, with nothing
    // sent, while there is none.
    request(message) {
        if (!this.#trusted || !this.#port) return false;
        try {
            this.#port.postMessage(message);
            return true;
        } catch (error) {
            this.#log(`cannot post a request: ${error?.message ?? error}`);
            return false;
        }
    }

    #open() {
        this.#retryTimer = null;
        let port;
        try {
            port = this.#connect();
        } catch (error) {
            this.#log(`cannot connect to the host: ${error?.message ?? error}`);
            this.#scheduleRetry();
            return;
        }
        this.#port = port;
        this.#trusted = false;
        this.#heard = false;
        this.#openedAt = this.#now();
        port.onMessage.addListener((message) => this.#onMessage(port, message));
        port.onDisconnect.addListener(() => this.#onDisconnect(port));
        this.#trustTimer = this.#timers.set(this.#options.trustAfterMs, () => {
            this.#trustTimer = null;
            if (this.#port === port) this.#trust();
        });
    }

    #onMessage(port, message) {
        if (port !== this.#port) return;
        this.#heard = true;
        this.#trust();
        if (message && typeof message === "object") {
            if (message.type === "settings") this.#onSettings(message);
            else this.#onReply(message);
        }
        this.#flush();
    }

    #onDisconnect(port) {
        if (port !== this.#port) return;
        if (this.#trustTimer !== null) {
            this.#timers.clear(this.#trustTimer);
            this.#trustTimer = null;
        }
        const steady = this.#heard || this.#now() - this.#openedAt >= this.#options.steadyAfterMs;
        const wasTrusted = this.#trusted;
        this.#port = null;
        this.#trusted = false;
        if (steady) this.#backoff = this.#options.firstBackoffMs;
        this.#scheduleRetry();
        if (wasTrusted) this.#onState(false);
    }

    #trust() {
        if (this.#trusted) return;
        this.#trusted = true;
        this.#onState(true);
        this.#flush();
    }

    #scheduleRetry() {
        const wait = this.#backoff;
        this.#backoff = Math.min(this.#backoff * 2, this.#options.maxBackoffMs);
        this.#retryTimer = this.#timers.set(wait, () => this.#open());
    }

    #flush() {
        while (this.#trusted && this.#port && this.#pending.length > 0) {
            try {
                this.#port.postMessage({ type: "report", url: this.#pending[0] });
            } catch (error) {
                // The port went down under us; its disconnect event brings the next one.
                this.#log(`cannot post a report: ${error?.message ?? error}`);
                return;
            }
            this.#pending.shift();
        }
    }
}
