// The browser drivers' WebSocket client against a small server on 127.0.0.1 that speaks the
// protocol's server side by hand.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import http from "node:http";
import { after, before, describe, test } from "node:test";

import { decodeFrames, encodeFrame, WebSocketClient } from "../e2e/websocket.mjs";

const GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// What the server does with a connection, by path: "echo" answers every text message with
// itself, "fragments" sends one message in three frames, "ping" pings and reports the pong as
// a text message, "close" closes at once, "wrong-accept" answers the handshake wrongly and
// "plain" does not switch protocols at all.
function behave(path, socket) {
    const send = (opcode, text) => socket.write(encodeFrame(opcode, Buffer.from(text), null));
    let pending = Buffer.alloc(0);
    socket.on("data", (data) => {
        const { frames, rest } = decodeFrames(Buffer.concat([pending, data]));
        pending = rest;
        for (const frame of frames) {
            // The client's answer to the server's own close.
            if (socket.writableEnded) return;
            assert.ok(frame.masked, "a client frame is masked");
            if (frame.opcode === 8) socket.end(encodeFrame(8, Buffer.alloc(0), null));
            else if (frame.opcode === 10) send(1, `pong:${frame.payload}`);
            else if (path === "/echo") send(1, frame.payload.toString());
        }
    });
    if (path === "/fragments") {
        socket.write(
            Buffer.concat([
                Buffer.from([0x01, 3]),
                Buffer.from("一"),
                Buffer.from([0x00, 3]),
                Buffer.from("二"),
                Buffer.from([0x80, 3]),
                Buffer.from("三"),
            ]),
        );
    } else if (path === "/ping") send(9, "p1");
    else if (path === "/close") socket.end(encodeFrame(8, Buffer.from([0x03, 0xe8]), null));
}

function nextEvent(target, type) {
    return new Promise((resolve) => target.addEventListener(type, resolve, { once: true }));
}

async function opened(url) {
    const client = new WebSocketClient(url);
    const result = await Promise.race([
        nextEvent(client, "open").then(() => "open"),
        nextEvent(client, "error").then((event) => `error: ${event.message}`),
    ]);
    assert.equal(result, "open");
    return client;
}

describe("WebSocket client", () => {
    let server;
    let base;
    before(async () => {
        server = http.createServer();
        server.on("upgrade", (request, socket) => {
            if (request.url === "/plain") {
                socket.end("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                return;
            }
            const key = request.headers["sec-websocket-key"];
            const accept =
                request.url === "/wrong-accept"
                    ? "AAAA"
                    : createHash("sha1")
                          .update(key + GUID)
                          .digest("base64");
            socket.write(
                "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
                    `Sec-WebSocket-Accept: ${accept}\r\n\r\n`,
            );
            behave(request.url, socket);
        });
        await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
        base = `ws://127.0.0.1:${server.address().port}`;
    });
    after(() => server.close());

    test("a message of each length encoding comes back whole", async () => {
        const client = await opened(`${base}/echo`);
        // 7-bit, 16-bit and 64-bit payload lengths, and text beyond ASCII.
        for (const text of ["", "拦截", "x".repeat(300), `${"y".repeat(70000)}end`]) {
            const answer = nextEvent(client, "message");
            client.send(text);
            assert.equal((await answer).data, text);
        }
        const closed = nextEvent(client, "close");
        client.close();
        await closed;
        assert.throws(() => client.send("late"), /not open/);
    });

    test("a message in several frames arrives as one", async () => {
        const client = await opened(`${base}/fragments`);
        assert.equal((await nextEvent(client, "message")).data, "一二三");
        client.close();
    });

    test("a ping is answered with a pong carrying its payload", async () => {
        const client = await opened(`${base}/ping`);
        assert.equal((await nextEvent(client, "message")).data, "pong:p1");
        client.close();
    });

    test("the server's close ends the connection", async () => {
        const client = await opened(`${base}/close`);
        await nextEvent(client, "close");
    });

    test("a failed handshake is an error, then a close", async () => {
        for (const [path, why] of [
            ["/wrong-accept", /does not match/],
            ["/plain", /answered 404/],
        ]) {
            const client = new WebSocketClient(`${base}${path}`);
            const [error] = await Promise.all([nextEvent(client, "error"), nextEvent(client, "close")]);
            assert.match(error.message, why);
        }
    });

    test("frames split anywhere decode the same", () => {
        const whole = Buffer.concat([
            encodeFrame(1, Buffer.from("a".repeat(200))),
            encodeFrame(1, Buffer.from("bc"), null),
        ]);
        for (let cut = 0; cut <= whole.length; cut++) {
            const first = decodeFrames(whole.subarray(0, cut));
            const second = decodeFrames(Buffer.concat([first.rest, whole.subarray(cut)]));
            const texts = [...first.frames, ...second.frames].map((f) => f.payload.toString());
            assert.deepEqual(texts, ["a".repeat(200), "bc"]);
            assert.equal(second.rest.length, 0);
        }
    });
});
