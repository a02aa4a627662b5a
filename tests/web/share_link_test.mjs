// The share link's coding under node (which has CompressionStream), without a browser: files
// come back byte for byte, and broken links are refused with a ShareLinkError.
//
//   node --test tests/web/share_link_test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { deflateSync } from "node:zlib";

import {
    decodeFragment,
    embedCode,
    encodeFragment,
    FILE_BYTES_MAX,
    FRAGMENT_CHARS_MAX,
    shareLink,
    ShareLinkError,
} from "../../web/share-link.js";

const HELLO = new Uint8Array(readFileSync(new URL("../../examples/hello.pen", import.meta.url)));
const HEAD = 53;

// A recording's bytes: HELLO's header with `samples` ([x, y, flag]) and `count` in it.
function recording(samples, count = samples.length, extra = []) {
    const bytes = new Uint8Array(HEAD + samples.length * 9 + extra.length);
    bytes.set(HELLO.subarray(0, HEAD));
    const view = new DataView(bytes.buffer);
    view.setUint32(49, count, true);
    samples.forEach(([x, y, flag], i) => {
        view.setInt32(HEAD + i * 9, x, true);
        view.setInt32(HEAD + i * 9 + 4, y, true);
        bytes[HEAD + i * 9 + 8] = flag;
    });
    bytes.set(extra, HEAD + samples.length * 9);
    return bytes;
}

function random(seed) {
    return () => {
        seed = (seed * 1103515245 + 12345) >>> 0;
        return seed / 2 ** 32;
    };
}

const rand = random(3);
const RECORDINGS = {
    hello: HELLO,
    "pen-up runs and big jumps": recording(
        Array.from({ length: 3000 }, (_, i) => {
            if (i % 500 === 0) return [0, 0, 1]; // a clear: pen down at (0, 0)
            if (i % 700 < 200) return [600, 470, 0]; // resting, pen up
            if (i % 97 === 0) return [2147483647, -2147483648, 1]; // the extremes
            return [Math.floor(rand() * 640), Math.floor(rand() * 480), i % 3 === 0 ? 0 : 1];
        }),
    ),
    "odd flags": recording([
        [1, 2, 255],
        [-1, -2, 7],
    ]),
    "trailing bytes": recording([[5, 5, 1]], 1, [1, 2, 3, 4, 5, 6, 7, 8]),
    "a count that lies": recording([[5, 5, 1]], 1000),
    "a count of none": recording([], 0),
    "shorter than a header": HELLO.subarray(0, 20),
    "no bytes": new Uint8Array(0),
    "any bytes": Uint8Array.from({ length: 5000 }, () => Math.floor(rand() * 256)),
};

test("every file comes back byte for byte", async () => {
    for (const [name, bytes] of Object.entries(RECORDINGS)) {
        const fragment = await encodeFragment(bytes);
        assert.match(fragment, /^v1\.[A-Za-z0-9_-]*$/, name);
        assert.deepEqual(await decodeFragment(`#${fragment}`), new Uint8Array(bytes), name);
    }
});

test("the largest recording is carried, a byte more is not", async () => {
    const largest = new Uint8Array(FILE_BYTES_MAX);
    largest.set(HELLO.subarray(0, HEAD));
    assert.equal(FILE_BYTES_MAX, 53 + 9 * 800000);
    assert.deepEqual(await decodeFragment(await encodeFragment(largest)), largest);
    await assert.rejects(encodeFragment(new Uint8Array(FILE_BYTES_MAX + 1)), ShareLinkError);
});

test("the link of the largest recording at its least compressible is taken", async () => {
    // Every sample anywhere in 32 bits with any flag byte: each difference takes five bytes,
    // and deflate finds next to nothing to take out.
    let state = 7;
    const word = () => {
        state ^= state << 13;
        state ^= state >>> 17;
        state ^= state << 5;
        return state | 0;
    };
    const sample = () => [word(), word(), word() & 0xff];
    const samples = Array.from({ length: (FILE_BYTES_MAX - HEAD) / 9 }, sample);
    const largest = recording(samples);
    const fragment = await encodeFragment(largest);
    assert.ok(fragment.length <= FRAGMENT_CHARS_MAX, `${fragment.length} characters`);
    assert.ok(fragment.length > FRAGMENT_CHARS_MAX * 0.75, `${fragment.length} characters`);
    assert.deepEqual(await decodeFragment(fragment), largest);
});

test("the demo's link is short", async () => {
    const link = await shareLink(HELLO, "https://example.org/ink/");
    assert.ok(link.startsWith("https://example.org/ink/player.html#v1."), link);
    assert.ok(link.length <= 1500, `${link.length} characters`);
});

test("the embed code names the player beside the link and escapes what it quotes", () => {
    const code = embedCode('https://example.org/ink/player.html#v1."<x>');
    assert.match(code, /href="https:\/\/example.org\/ink\/ink.css"/);
    assert.match(code, /from "https:\/\/example.org\/ink\/ink-player.js"/);
    assert.ok(!code.includes('"<x>'), code);
});

// A payload as the coding makes it: the length in LEB128 and what follows, deflated and in
// URL-safe base64.
const leb = (n) => {
    const out = [];
    for (; n >= 0x80; n = Math.floor(n / 128)) out.push((n % 128) | 0x80);
    out.push(n);
    return out;
};
const fragmentOf = (payload) =>
    "v1." + Buffer.from(deflateSync(Buffer.from(payload))).toString("base64url");

test("broken and hostile links are refused with a reason", async () => {
    const good = await encodeFragment(HELLO);
    const bomb = Buffer.alloc(20_000_000); // inflates to far more than the largest payload
    const cases = {
        "no version": ["hello", /does not begin with v1/],
        "an unknown version": ["v2." + good.slice(3), /version 2/],
        "bad characters": [good.slice(0, 40) + "*" + good.slice(41), /character "\*"/],
        "a padded end": [good + "=", /character "="/],
        "cut short": [good.slice(0, 200), /cut short|damaged/],
        "cut at a whole group": [good.slice(0, 3 + 4 * 50), /does not unpack/],
        "a length of 4k + 1": [good.slice(0, 3 + 4 * 50 + 1), /cut short/],
        "damaged bits": [good.slice(0, 60) + (good[60] === "A" ? "B" : "A") + good.slice(61), /./],
        "not deflated": ["v1.AAAAAAAA", /does not unpack/],
        "a bomb": ["v1." + deflateSync(bomb).toString("base64url"), /more than the largest/],
        "a length past the largest": [fragmentOf(leb(FILE_BYTES_MAX + 1)), /more than the largest/],
        "a length that promises more": [fragmentOf([...leb(100), ...HELLO.subarray(0, 60)]), /cut/],
        "more than the length says": [fragmentOf([...leb(3), 1, 2, 3, 4]), /holds more/],
        "a number past 32 bits": [fragmentOf([0xff, 0xff, 0xff, 0xff, 0x7f]), /32 bits/],
        "empty data": ["v1.", /does not unpack|cut short/],
        "longer than any recording's": ["v1." + "A".repeat(FRAGMENT_CHARS_MAX), /longer than/],
    };
    for (const [name, [fragment, reason]] of Object.entries(cases)) {
        await assert.rejects(
            decodeFragment(fragment),
            (e) => e instanceof ShareLinkError && reason.test(e.message),
            name,
        );
    }
});
