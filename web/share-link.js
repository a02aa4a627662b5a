// A link that holds a recording itself: the player plays it from the link's fragment, and no
// server keeps anything. The coding is docs/share-link.md's; this module codes and decodes the
// fragment and knows nothing of pages, so that it runs wherever CompressionStream does.
//
//   "v1." + base64url(deflate(payload)), without padding
//   payload: the file's length (LEB128), its first 53 bytes as they are, then its 9-byte
//   groups as three columns (x and y as zigzag LEB128 differences from a guess made from the
//   two groups before, the flag bytes), then the 0 to 8 bytes left over.
//
// Any bytes come back exactly as they went in: the link carries a file, it does not mend one.
// The groups are a recording's samples (two 32-bit little-endian numbers and a flag), which
// makes the differences small and the deflated stream short; that is all the coding takes
// from the recording's layout, and it is version 1's own, whatever recordings become.

export const LINK_VERSION = 1;
const PREFIX = `v${LINK_VERSION}.`;
const HEAD = 53; // bytes coded as they are
const GROUP = 9; // bytes of a group: x (4), y (4), flag (1)
// The largest file a link carries: the largest recording, 800,000 samples (the browser test
// holds it to the programs' own).
export const FILE_BYTES_MAX = HEAD + GROUP * 800000;
// The longest payload a file of at most FILE_BYTES_MAX bytes codes to: its length (4 bytes of
// LEB128), the head, and each group at worst 5 + 5 + 1 bytes. Inflating stops past it.
const PAYLOAD_MAX = 4 + HEAD + ((FILE_BYTES_MAX - HEAD) / GROUP) * 11;
// The longest fragment such a payload codes to: deflated at its worst (zlib's bound for any of
// its settings, an eighth and a little more, and the wrapper's six bytes) and in base64. A
// longer one is refused before any of it is decoded.
const DEFLATED_MAX =
    PAYLOAD_MAX + (PAYLOAD_MAX >> 3) + (PAYLOAD_MAX >> 8) + (PAYLOAD_MAX >> 9) + 4 + 6;
export const FRAGMENT_CHARS_MAX = PREFIX.length + Math.ceil((DEFLATED_MAX * 4) / 3);
// What chat programs keep whole: a longer link is not offered.
export const LINK_CHARS_MAX = 4000;

// The player's link (player.html beside `base`, a folder or a page's URL) that holds `bytes`.
export async function shareLink(bytes, base) {
    return `${new URL("player.html", base).href}#${await encodeFragment(bytes)}`;
}

// The HTML that embeds the player of `link` in another page: the player's script and style
// from beside `page` (by default the link's page), and the link as its recording.
export function embedCode(link, page = link) {
    const href = new URL(link).href; // quotes and angle brackets escaped, as in any URL
    const from = (name) => new URL(name, page).href;
    return [
        `<link rel="stylesheet" href="${from("ink.css")}">`,
        `<div id="drawing"></div>`,
        `<script type="module">`,
        `  import { InkPlayer } from "${from("ink-player.js")}";`,
        `  InkPlayer.create("${href}", document.getElementById("drawing"));`,
        `</script>`,
    ].join("\n");
}

// What a broken link is: its message says what is wrong in words a person understands.
export class ShareLinkError extends Error {}

// The fragment ("v1.…", without "#") that holds `bytes`.
export async function encodeFragment(bytes) {
    const file = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    if (file.length > FILE_BYTES_MAX) {
        throw new ShareLinkError(
            `a link holds at most ${FILE_BYTES_MAX.toLocaleString("en")} bytes; this file has ` +
                `${file.length.toLocaleString("en")}`,
        );
    }
    return PREFIX + toBase64Url(await deflate(pack(file)));
}

// The bytes a fragment ("v1.…", with or without "#") holds; throws a ShareLinkError that says
// what is wrong with a broken one.
export async function decodeFragment(fragment) {
    const text = String(fragment).replace(/^#/, "");
    if (text.length > FRAGMENT_CHARS_MAX) {
        throw new ShareLinkError(
            `it is ${text.length.toLocaleString("en")} characters long, longer than the link ` +
                `of the largest recording can be (${FRAGMENT_CHARS_MAX.toLocaleString("en")})`,
        );
    }
    const version = /^v(\d+)\./.exec(text);
    if (!version) throw new ShareLinkError("it holds no recording (it does not begin with v1.)");
    if (Number(version[1]) !== LINK_VERSION) {
        throw new ShareLinkError(
            `it is of version ${version[1]}, and this player reads links of version ${LINK_VERSION}`,
        );
    }
    const packed = await inflate(fromBase64Url(text.slice(version[0].length)), PAYLOAD_MAX);
    return unpack(packed);
}

// --- The payload ------------------------------------------------------------------------

function pack(file) {
    const groups = file.length > HEAD ? Math.floor((file.length - HEAD) / GROUP) : 0;
    const tail = HEAD + groups * GROUP;
    const out = new Bytes(16 + file.length + groups * 3);
    out.leb(file.length);
    out.put(file.subarray(0, Math.min(HEAD, file.length)));
    const view = new DataView(file.buffer, file.byteOffset, file.byteLength);
    for (const field of [0, 4]) {
        let [before, last] = [0, 0];
        for (let i = 0; i < groups; i++) {
            const value = view.getInt32(HEAD + i * GROUP + field, true);
            out.leb(zigzag((value - guess(before, last)) | 0));
            [before, last] = [last, value];
        }
    }
    for (let i = 0; i < groups; i++) out.byte(file[HEAD + i * GROUP + 8]);
    out.put(file.subarray(tail));
    return out.done();
}

function unpack(packed) {
    const input = new Reader(packed);
    const length = input.leb();
    if (length > FILE_BYTES_MAX) {
        throw new ShareLinkError(
            `it says it holds ${length.toLocaleString("en")} bytes, more than the largest ` +
                `recording (${FILE_BYTES_MAX.toLocaleString("en")})`,
        );
    }
    const file = new Uint8Array(length);
    const view = new DataView(file.buffer);
    const groups = length > HEAD ? Math.floor((length - HEAD) / GROUP) : 0;
    const tail = HEAD + groups * GROUP;
    file.set(input.take(Math.min(HEAD, length)));
    for (const field of [0, 4]) {
        let [before, last] = [0, 0];
        for (let i = 0; i < groups; i++) {
            const value = (guess(before, last) + unzigzag(input.leb())) | 0;
            view.setInt32(HEAD + i * GROUP + field, value, true);
            [before, last] = [last, value];
        }
    }
    const flags = input.take(groups);
    for (let i = 0; i < groups; i++) file[HEAD + i * GROUP + 8] = flags[i];
    if (length > tail) file.set(input.take(length - tail), tail);
    if (!input.atEnd()) throw new ShareLinkError("it holds more than the recording it describes");
    return file;
}

// A pen moves on as it moved: the next value is guessed from the two before it (0 before the
// first), and what is coded is how far it lies from the guess, in 32 bits.
const guess = (before, last) => (2 * last - before) | 0;
const zigzag = (v) => ((v << 1) ^ (v >> 31)) >>> 0;
const unzigzag = (u) => (u >>> 1) ^ -(u & 1);

// A growing byte buffer that writes LEB128 numbers: seven bits a byte, low bits first, the top
// bit set on every byte but the last.
class Bytes {
    constructor(size) {
        this.bytes = new Uint8Array(size);
        this.length = 0;
    }
    room(n) {
        if (this.length + n <= this.bytes.length) return;
        const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.length + n));
        grown.set(this.bytes.subarray(0, this.length));
        this.bytes = grown;
    }
    byte(b) {
        this.room(1);
        this.bytes[this.length++] = b;
    }
    put(bytes) {
        this.room(bytes.length);
        this.bytes.set(bytes, this.length);
        this.length += bytes.length;
    }
    leb(u) {
        while (u >= 0x80) {
            this.byte((u & 0x7f) | 0x80);
            u >>>= 7;
        }
        this.byte(u);
    }
    done() {
        return this.bytes.subarray(0, this.length);
    }
}

// Reads a payload, every read checked against its end.
class Reader {
    constructor(bytes) {
        this.bytes = bytes;
        this.at = 0;
    }
    cut() {
        return new ShareLinkError("it is cut short: the recording it describes does not end");
    }
    // A number of at most 32 bits, in at most five bytes.
    leb() {
        let u = 0;
        for (let shift = 0; shift < 35; shift += 7) {
            if (this.at >= this.bytes.length) throw this.cut();
            const b = this.bytes[this.at++];
            if (shift === 28 && b > 0x0f) break;
            u += (b & 0x7f) * 2 ** shift;
            if (b < 0x80) return u;
        }
        throw new ShareLinkError("it holds a number larger than 32 bits");
    }
    take(n) {
        if (this.bytes.length - this.at < n) throw this.cut();
        this.at += n;
        return this.bytes.subarray(this.at - n, this.at);
    }
    atEnd() {
        return this.at === this.bytes.length;
    }
}

// --- Deflate ------------------------------------------------------------------------------

async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The inflated bytes, read until the stream ends or passes `limit` bytes (then it is cancelled
// and the link refused: a small link may inflate to a huge stream). The decompressor is given
// the deflated bytes a piece at a time, the next only once what it made of the last has been
// read and counted: deflate makes at most 1,032 bytes of each byte it reads, so at most about
// a MiB more than `limit` is ever unpacked, however far the stream would go.
const PIECE = 1024;

async function inflate(bytes, limit) {
    const stream = new DecompressionStream("deflate");
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    const feeding = (async () => {
        for (let at = 0; at < bytes.length; at += PIECE) {
            await writer.write(bytes.subarray(at, at + PIECE));
        }
        await writer.close();
    })();
    feeding.catch(() => {}); // a stream that fails fails its reads too: said there
    const chunks = [];
    let size = 0;
    try {
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            size += value.length;
            if (size > limit) {
                await reader.cancel().catch(() => {});
                throw new ShareLinkError("it would unpack to more than the largest recording");
            }
            chunks.push(value);
        }
    } catch (e) {
        if (e instanceof ShareLinkError) throw e;
        throw new ShareLinkError("its data is damaged or cut short (it does not unpack)");
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
        out.set(chunk, at);
        at += chunk.length;
    }
    return out;
}

// --- URL-safe base64 without padding ------------------------------------------------------

const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const VALUE = new Int8Array(128).fill(-1); // by character code; -1: not in the alphabet
for (let i = 0; i < ALPHABET.length; i++) VALUE[ALPHABET.charCodeAt(i)] = i;

function toBase64Url(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 3) {
        const n = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
        const chars = Math.min(4, Math.ceil(((bytes.length - i) * 8) / 6));
        for (let k = 0; k < chars; k++) text += ALPHABET[(n >> (18 - 6 * k)) & 63];
    }
    return text;
}

function fromBase64Url(text) {
    for (let i = 0; i < text.length; i++) {
        const code = text.charCodeAt(i);
        if (code >= VALUE.length || VALUE[code] < 0) {
            const bad = String.fromCodePoint(text.codePointAt(i));
            throw new ShareLinkError(
                `it holds the character ${JSON.stringify(bad)}, which no link of the player holds`,
            );
        }
    }
    if (text.length % 4 === 1) throw new ShareLinkError("it is cut short (its length is wrong)");
    const out = new Uint8Array(Math.floor((text.length * 6) / 8));
    let bits = 0;
    let held = 0;
    let at = 0;
    for (let i = 0; i < text.length; i++) {
        held = ((held << 6) | VALUE[text.charCodeAt(i)]) & 0xffffff;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[at++] = (held >> bits) & 0xff;
        }
    }
    if (held & ((1 << bits) - 1)) {
        throw new ShareLinkError("it is damaged (its last character is not one an encoder writes)");
    }
    return out;
}
