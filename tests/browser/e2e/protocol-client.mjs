// The request-and-answer bookkeeping both browsers' remote protocols share: numbered calls
// whose answers settle their promises, events handed to listeners, and every open call
// refused once the browser goes away. A subclass brings the transport and says how an answer
// carries an error.
// How long a call waits for its answer: a target that went quiet (a panel closed under a
// call) fails the case that asked instead of holding up the suite.
export const CALL_BOUND_MS = 30000;

export class ProtocolClient {
    #write;
    #nextId = 1;
    #calls = new Map();
    #listeners = new Set();
    closed = false;

    // `write(text)` sends one JSON message over the transport.
    constructor(write) {
        this.#write = write;
    }

    // The error an answer reports, as text, or null when it succeeded.
    errorOf(_message) {
        return null;
    }

    // One message from the browser: an answer to a call, or an event.
    handle(message) {
        if (message.id !== undefined && message.id !== null) {
            const call = this.#calls.get(message.id);
            if (!call) return;
            this.#calls.delete(message.id);
            const error = this.errorOf(message);
            if (error !== null) call.reject(new Error(`${call.method}: ${error}`));
            else call.resolve(message.result);
            return;
        }
        for (const listener of [...this.#listeners]) listener(message);
    }

    handleClose() {
        if (this.closed) return;
        this.closed = true;
        for (const call of this.#calls.values())
            call.reject(new Error(`${call.method}: the browser went away`));
        this.#calls.clear();
    }

    // `extra` members go beside id, method and params (a DevTools session id, say).
    send(method, params = {}, extra = {}, timeoutMs = CALL_BOUND_MS) {
        if (this.closed) return Promise.reject(new Error(`${method}: the browser went away`));
        const id = this.#nextId++;
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                if (this.#calls.delete(id)) reject(new Error(`${method}: no answer within ${timeoutMs} ms`));
            }, timeoutMs);
            const settled = (settle) => (value) => {
                clearTimeout(timer);
                settle(value);
            };
            this.#calls.set(id, { resolve: settled(resolve), reject: settled(reject), method });
            this.#write(JSON.stringify({ ...extra, id, method, params }));
        });
    }

    // Every event from now on, until the returned function is called.
    listen(fn) {
        this.#listeners.add(fn);
        return () => this.#listeners.delete(fn);
    }
}
