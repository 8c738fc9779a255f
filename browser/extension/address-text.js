// An address as Velmora's report shows it: the browser writes every character outside ASCII
// as the %XX escapes of its UTF-8 bytes, and the report turns back into characters those
// escapes whose character code page 936 holds. Everything else stays as it is.

let heldByCodePage = null;

// The characters code page 936 holds beyond ASCII: every two-byte sequence decoded once,
// each followed by a space so that a sequence that decodes to nothing cannot shift the rest.
// The browsers' decoder gives some sequences private-use characters that the host's
// converter has no byte sequence for; those stay escaped, as in the report.
function codePageCharacters() {
    if (heldByCodePage) return heldByCodePage;
    const bytes = [0x80, 0x20];
    for (let lead = 0x81; lead <= 0xfe; lead++) {
        for (let trail = 0x40; trail <= 0xfe; trail++) {
            if (trail !== 0x7f) bytes.push(lead, trail, 0x20);
        }
    }
    const decoded = new TextDecoder("gbk").decode(new Uint8Array(bytes)).split(" ");
    heldByCodePage = new Set(
        decoded.filter(
            (c) => c.length === 1 && c !== "\uFFFD" && c >= "\u0080" && !(c >= "\uE000" && c <= "\uF8FF"),
        ),
    );
    return heldByCodePage;
}

// A run of escapes of bytes 0x80-0xFF.
const HIGH_ESCAPES = /(?:%[89a-fA-F][0-9a-fA-F])+/g;

export function displayAddress(address) {
    return String(address ?? "").replace(HIGH_ESCAPES, (run) => {
        const bytes = Uint8Array.from(run.match(/%../g), (pair) => parseInt(pair.slice(1), 16));
        let out = "";
        for (let pos = 0; pos < bytes.length; ) {
            const character = characterAt(bytes, pos);
            const length = character ? new TextEncoder().encode(character).length : 1;
            out +=
                character && codePageCharacters().has(character)
                    ? character
                    : run.slice(pos * 3, (pos + length) * 3);
            pos += length;
        }
        return out;
    });
}

const utf8 = new TextDecoder("utf-8", { fatal: true });

// The UTF-8 character whose lead byte is at `pos`, or "" when none starts there.
function characterAt(bytes, pos) {
    const lead = bytes[pos];
    const length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    if (length === 0 || pos + length > bytes.length) return "";
    try {
        const text = utf8.decode(bytes.subarray(pos, pos + length));
        // One whole character, not a character and a stray byte's replacement.
        return [...text].length === 1 ? text : "";
    } catch {
        return "";
    }
}
