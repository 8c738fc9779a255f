// A WebSocket client (RFC 6455) on Node's own http module, for the BiDi driver: Debian 12's
// Node.js 18 has no WebSocket client at all, and a run-time npm package is not an option. It
// speaks only what a browser's remote protocol needs on 127.0.0.1: text messages, fragmented
// or not, ping, and the closing handshake. The events and methods used are those of the
// standard client: open, message (event.data), error, close; send(text), close().
import { createHash, randomBytes } from "node:crypto";
import http from "node:http";

const GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const OP = Object.freeze({ continuation: 0, text: 1, binary: 2, close: 8, ping: 9, pong: 10 });

// One frame. The protocol wants every client frame masked; `mask` null leaves it unmasked, as
// a server sends it.
export function encodeFrame(opcode, payload, mask = randomBytes(4)) {
    const length = payload.length;
    const size = length < 126 ? 2 : length < 65536 ? 4 : 10;
    const head = Buffer.alloc(size);
    const maskBit = mask ? 0x80 : 0;
    head[0] = 0x80 | opcode;
    if (length < 126) head[1] = maskBit | length;
    else if (length < 65536) {
        head[1] = maskBit | 126;
        head.writeUInt16BE(length, 2);
    } else {
        head[1] = maskBit | 127;
        head.writeBigUInt64BE(BigInt(length), 2);
    }
    if (!mask) return Buffer.concat([head, payload]);
    const body = Buffer.alloc(length);
    for (let i = 0; i < length; i++) body[i] = payload[i] ^ mask[i % 4];
    return Buffer.concat([head, mask, body]);
}

// Splits the frames off the front of `buffer`: { frames, rest }, rest being an incomplete
// frame's bytes. A frame is { fin, opcode, masked, payload }, the payload unmasked.
export function decodeFrames(buffer) {
    const frames = [];
    let at = 0;
    for (;;) {
        if (buffer.length - at < 2) break;
        const fin = (buffer[at] & 0x80) !== 0;
        const opcode = buffer[at] & 0x0f;
        const masked = (buffer[at + 1] & 0x80) !== 0;
        let length = buffer[at + 1] & 0x7f;
        let offset = at + 2;
        if (length === 126) {
            if (buffer.length < offset + 2) break;
            length = buffer.readUInt16BE(offset);
            offset += 2;
        } else if (length === 127) {
            if (buffer.length < offset + 8) break;
            length = Number(buffer.readBigUInt64BE(offset));
            offset += 8;
        }
        const maskAt = offset;
        if (masked) offset += 4;
        if (buffer.length < offset + length) break;
        const payload = Buffer.from(buffer.subarray(offset, offset + length));
        if (masked) for (let i = 0; i < length; i++) payload[i] ^= buffer[maskAt + (i % 4)];
        frames.push({ fin, opcode, masked, payload });
        at = offset + length;
    }
    return { frames, rest: buffer.subarray(at) };
}

function event(type, fields = {}) {
    return Object.assign(new Event(type), fields);
}

export class WebSocketClient extends EventTarget {
    #socket = null;
    #pending = Buffer.alloc(0);
    #fragments = [];
    #closed = false;

    constructor(url) {
        super();
        const target = new URL(url);
        if (target.protocol !== "ws:") throw new Error(`only ws: addresses, not ${url}`);
        const key = randomBytes(16).toString("base64");
        const request = http.request({
            host: target.hostname,
            port: target.port || 80,
            path: `${target.pathname}${target.search}`,
            headers: {
                Connection: "Upgrade",
                Upgrade: "websocket",
                "Sec-WebSocket-Key": key,
                "Sec-WebSocket-Version": "13",
            },
        });
        const fail = (why) => {
            this.dispatchEvent(event("error", { message: why }));
            this.#finish();
        };
        request.on("error", (error) => fail(error.message));
        request.on("response", (response) => {
            response.resume();
            fail(`the server answered ${response.statusCode} instead of switching protocols`);
        });
        request.on("upgrade", (response, socket, head) => {
            const accept = createHash("sha1")
                .update(key + GUID)
                .digest("base64");
            if (response.headers["sec-websocket-accept"] !== accept) {
                socket.destroy();
                fail("the server's handshake answer does not match the key");
                return;
            }
            this.#socket = socket;
            socket.setNoDelay(true);
            socket.on("data", (data) => this.#receive(data));
            socket.on("close", () => this.#finish());
            socket.on("error", () => socket.destroy());
            // As in a browser, what the server sent at once arrives after the open event's
            // listeners had their turn, so that they can still listen for it.
            socket.pause();
            this.dispatchEvent(event("open"));
            setImmediate(() => {
                if (head.length) this.#receive(head);
                socket.resume();
            });
        });
        request.end();
    }

    send(text) {
        if (!this.#socket || this.#closed) throw new Error("the WebSocket is not open");
        this.#socket.write(encodeFrame(OP.text, Buffer.from(text, "utf8")));
    }

    close() {
        if (!this.#socket || this.#closed) return;
        this.#socket.write(encodeFrame(OP.close, Buffer.alloc(0)));
        // The server answers with its own close and ends the connection; one that does not
        // must not keep the test's process alive.
        setTimeout(() => this.#socket.destroy(), 1000).unref();
    }

    #receive(data) {
        const { frames, rest } = decodeFrames(Buffer.concat([this.#pending, data]));
        this.#pending = rest;
        for (const frame of frames) {
            switch (frame.opcode) {
                case OP.ping:
                    this.#socket.write(encodeFrame(OP.pong, frame.payload));
                    break;
                case OP.pong:
                    break;
                case OP.close:
                    // The answering close ends the connection; destroying it first would drop it.
                    this.#socket.end(encodeFrame(OP.close, frame.payload.subarray(0, 2)));
                    this.#finish({ destroy: false });
                    return;
                default:
                    this.#fragments.push(frame.payload);
                    if (frame.fin) {
                        const whole = Buffer.concat(this.#fragments);
                        this.#fragments = [];
                        this.dispatchEvent(event("message", { data: whole.toString("utf8") }));
                    }
            }
        }
    }

    #finish({ destroy = true } = {}) {
        if (this.#closed) return;
        this.#closed = true;
        if (destroy) this.#socket?.destroy();
        this.dispatchEvent(event("close"));
    }
}
