"""Links that hold their recording, in a real browser: made by the player and the maker, opened
in a fresh page, the embed code run, broken and hostile links said in the player, a link too
long offered as the file. The links are also made and read here, by a second coder written
from docs/share-link.md, so that the page and the document agree.

INK_INKCRAFT names the inkcraft that records the two-minute drawing."""

import base64
import os
import random
import shutil
import struct
import sys
import tempfile
import unittest
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drawing  # noqa: E402
import harness  # noqa: E402
import memory  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HELLO = os.path.join(SOURCE, "examples", "hello.pen")

# --- The link's coding, from docs/share-link.md ------------------------------------------

HEAD, GROUP, FILE_MAX = 53, 9, 53 + 9 * 800000


def _leb(n):
    out = bytearray()
    while n >= 0x80:
        out.append(n & 0x7F | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def _i32(v):
    return (v + 2**31) % 2**32 - 2**31


def encode(data):
    """The fragment ("v1.…") that holds `data`."""
    groups = max(0, len(data) - HEAD) // GROUP
    payload = bytearray(_leb(len(data)) + data[:HEAD])
    for field in (0, 4):
        before = last = 0
        for i in range(groups):
            (value,) = struct.unpack_from("<i", data, HEAD + i * GROUP + field)
            d = _i32(value - _i32(2 * last - before))
            payload += _leb(((d << 1) ^ (d >> 31)) & 0xFFFFFFFF)
            before, last = last, value
    payload += bytes(data[HEAD + i * GROUP + 8] for i in range(groups))
    payload += data[HEAD + groups * GROUP :]
    return "v1." + base64.urlsafe_b64encode(zlib.compress(payload)).rstrip(b"=").decode()


def decode(fragment):
    """The bytes a well-made fragment holds (this coder trusts what the page made)."""
    assert fragment.startswith("v1."), fragment
    text = fragment[3:]
    payload = zlib.decompress(base64.urlsafe_b64decode(text + "=" * (-len(text) % 4)))
    at = 0

    def leb():
        nonlocal at
        n = shift = 0
        while True:
            b = payload[at]
            at += 1
            n |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                return n

    length = leb()
    groups = max(0, length - HEAD) // GROUP
    data = bytearray(length)
    data[: min(HEAD, length)] = payload[at : at + min(HEAD, length)]
    at += min(HEAD, length)
    for field in (0, 4):
        before = last = 0
        for i in range(groups):
            u = leb()
            value = _i32(_i32(2 * last - before) + ((u >> 1) ^ -(u & 1)))
            struct.pack_into("<i", data, HEAD + i * GROUP + field, value)
            before, last = last, value
    for i in range(groups):
        data[HEAD + i * GROUP + 8] = payload[at + i]
    at += groups
    data[HEAD + groups * GROUP :] = payload[at:]
    return bytes(data)


# --- Recordings ----------------------------------------------------------------------------


def hello_bytes():
    with open(HELLO, "rb") as f:
        return f.read()


def with_name(data, name):
    """A recording's bytes with another name in its header's name field."""
    field = name.encode().ljust(13, b"\0")[:13]
    return data[:31] + field + data[44:]


def made_of(samples, count=None, extra=b""):
    """hello.pen's header with these samples ([x, y, flag]) and `count` (theirs by default)."""
    header = hello_bytes()[:HEAD]
    count = len(samples) if count is None else count
    body = b"".join(struct.pack("<iiB", *s) for s in samples)
    return header[:49] + struct.pack("<I", count) + body + extra


def jumps_and_rests():
    """Pen-up runs, canvas clears and jumps across the whole range of x and y."""
    rng = random.Random(5)
    samples = []
    for i in range(2500):
        if i % 400 == 0:
            samples.append((0, 0, 1))
        elif i % 600 < 150:
            samples.append((600, 470, 0))
        elif i % 101 == 0:
            samples.append((2**31 - 1, -(2**31), 1))
        else:
            samples.append((rng.randrange(640), rng.randrange(480), rng.randrange(2)))
    return with_name(made_of(samples), "jumps.pen")


def noise(samples=1500):
    """A recording whose link is far too long: every sample anywhere."""
    rng = random.Random(11)
    return with_name(
        made_of([(rng.randrange(640), rng.randrange(480), 1) for _ in range(samples)]), "noise.pen"
    )


_drawings = {}


def two_minute_drawing(tremor=0.0):
    """7,200 samples at 60 Hz recorded by inkcraft from drawing.py's strokes (made once)."""
    if tremor not in _drawings:
        tool = os.environ.get("INK_INKCRAFT", "")
        if not os.access(tool, os.X_OK):
            raise AssertionError(f"inkcraft not found at {tool!r} (INK_INKCRAFT)")
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "drawing.pen")
            _drawings[tremor] = drawing.record(tool, path, 7200, tremor)
    return _drawings[tremor]


# What the page's modules make of bytes (given in base64): its link, and the bytes a
# fragment holds.
PAGE_LINK = """
const [b64, done] = [arguments[0], arguments[arguments.length - 1]];
const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
InkPlayer.shareLink(bytes, document.baseURI).then(done, (e) => done('error: ' + e));
"""
PAGE_DECODE = """
const [fragment, done] = [arguments[0], arguments[arguments.length - 1]];
import(new URL('share-link.js', document.baseURI).href)
  .then((m) => m.decodeFragment(fragment))
  .then((bytes) => {
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    done(btoa(s));
  }, (e) => done('error: ' + e));
"""
# The bytes the player window[arguments[0]] plays, in base64.
PLAYER_BYTES = """
const b = window[arguments[0]].bytes;
let s = '';
for (const x of b) s += String.fromCharCode(x);
return btoa(s);
"""


class ShareTest(harness.BrowserTest):
    def wait_player(self, element="player"):
        """The player's state once it has loaded (or failed)."""
        return harness.wait_for(
            lambda: self.js(
                "const s = document.getElementById(arguments[0])?.dataset.state;"
                "return s && s !== 'loading' ? s : null;",
                element,
            ),
            20,
            f"#{element} to load",
        )

    def open_link(self, link):
        """`link` in a fresh page (not a move within the page that was open)."""
        self.driver.get("about:blank")
        self.driver.get(link)
        harness.take_page_hooks(self.driver)
        return self.wait_player()

    def shown(self, selector):
        return self.js(
            "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
            selector,
        )

    def copy(self, button, within="#share"):
        """Clicks a share button; the text the page copied (or shows to be copied)."""
        self.js("document.querySelectorAll('.share-out').forEach((e) => e.remove());")
        self.driver.find_element("css selector", f"{within} .{button}").click()
        return harness.wait_for(
            lambda: self.js(
                "const t = document.querySelector('.share-out textarea');"
                "return t ? t.value : document.querySelector('.share-out')?.textContent;"
            ),
            10,
            f"{button} to answer",
        )

    def js_async(self, script, *args):
        return self.driver.execute_async_script(script, *args)

    def fragment(self, link):
        self.assertIn("#", link)
        return link.split("#", 1)[1]


class SharePlayerTest(ShareTest):
    def test_links_carry_the_bytes_exactly(self):
        self.open("player.html")
        recordings = {
            "hello": (hello_bytes(), 1500),
            "two-minute drawing": (two_minute_drawing(), 4000),
            "the same with a tremor": (two_minute_drawing(0.25), None),
            "pen-up runs and jumps": (jumps_and_rests(), None),
            "trailing bytes": (made_of([(3, 4, 1)], extra=b"\1\2\3\4\5"), None),
            "a count that lies": (made_of([(3, 4, 1)] * 3, count=90000), None),
            "only a header": (made_of([]), None),
        }
        for name, (data, most) in recordings.items():
            with self.subTest(recording=name):
                link = self.js_async(PAGE_LINK, base64.b64encode(data).decode())
                self.assertTrue(link.startswith(self.site.url + "player.html#v1."), link)
                self.assertEqual(decode(self.fragment(link)), data, "the page's link")
                ours = self.js_async(PAGE_DECODE, encode(data))
                self.assertEqual(base64.b64decode(ours), data, "the document's link")
                print(f"{name}: {len(data)} bytes, a link of {len(link)} characters")
                if most is not None:
                    self.assertLessEqual(len(link), most)
        self.assertEqual(
            self.module_answer(
                "f.recording.headerBytes + f.recording.sampleBytes * " "f.recording.samplesMax"
            ),
            FILE_MAX,
            "the largest file a link carries is not the largest recording",
        )
        self.assertNoPageErrors()

    def test_a_copied_link_plays_in_a_fresh_page(self):
        hello = hello_bytes()
        self.open("player.html")
        self.assertEqual(self.wait_player(), "idle")
        self.assertEqual(self.shown("#player .ink-name"), "hello.pen")
        link = self.copy("share-link")
        self.assertEqual(decode(self.fragment(link)), hello)
        self.assertLessEqual(len(link), 1500)
        self.shot("copied")
        self.assertEqual(self.open_link(link), "idle")
        self.assertEqual(base64.b64decode(self.js(PLAYER_BYTES, "inkPlayer")), hello)
        self.assertEqual(self.shown("#player .ink-name"), "hello.pen")
        # It plays: the finished picture is inkshow's.
        total = self.js("return inkPlayer.totalSamples;")
        self.js("inkPlayer.seek(arguments[0]);", total)
        harness.wait_for(
            lambda: self.js("return inkPlayer.currentSample;") == total, 20, "the seek to the end"
        )
        with tempfile.TemporaryDirectory() as frames:
            want = harness.penframe(HELLO, total, frames)
            harness.wait_for(
                lambda: not harness.differing_pixels(
                    self.canvas_rgb(self.driver.find_element("css selector", "#player canvas")),
                    harness.png_rgb(want),
                ),
                10,
                "the finished picture",
            )
        self.shot("opened")
        # Another link pasted into the same tab: only the fragment changes.
        jumps = jumps_and_rests()
        self.js("location.hash = arguments[0];", encode(jumps))
        harness.wait_for(
            lambda: self.shown("#player .ink-name") == "jumps.pen", 20, "the next link's player"
        )
        self.assertEqual(base64.b64decode(self.js(PLAYER_BYTES, "inkPlayer")), jumps)
        self.assertNoPageErrors()

    def test_broken_and_hostile_links_are_said(self):
        good = encode(hello_bytes())
        lying = made_of([(3, 4, 1)] * 3, count=90000)
        trailing = made_of([(3, 4, 1)], extra=b"\0\0")
        bomb = "v1." + base64.urlsafe_b64encode(zlib.compress(bytes(20_000_000))).decode()
        cases = [
            # (what, fragment, words of the message)
            ("bad characters", good[:50] + "!$" + good[52:], ["character"]),
            ("a space", good[:50] + "%20" + good[50:], ["character"]),
            ("cut short", good[:300], ["cut short"]),
            ("cut at a whole group", good[: 3 + 4 * 70], ["does not unpack"]),
            ("an unknown version", "v9." + good[3:], ["version 9"]),
            ("no version", good[3:], ["does not begin with v1."]),
            ("a bomb", bomb.rstrip("="), ["more than the largest recording"]),
            ("a length past the largest", _fragment(_leb(FILE_MAX + 1)), ["more than the largest"]),
            ("a length that promises more", _fragment(_leb(500) + bytes(60)), ["cut short"]),
            ("more than the length says", _fragment(_leb(2) + bytes(5)), ["holds more"]),
        ]
        for what, fragment, words in cases:
            with self.subTest(link=what):
                self.assertEqual(self.open_link(self.site.url + "player.html#" + fragment), "error")
                message = self.shown("#player .ink-message")
                self.assertIn("This link cannot be played", message)
                for word in words:
                    self.assertIn(word, message)
                self.assertNoPageErrors()
                if what == "cut short":
                    self.shot("cut-short")
                # Nothing to share, said as such.
                self.assertIn("no recording", self.copy("share-link"))
        # Links that decode well to odd bytes: the player takes them exactly as it takes a file,
        # refused or played with what is odd said.
        for what, data in (
            ("a count that lies", lying),
            ("trailing bytes", trailing),
            ("shorter than a header", hello_bytes()[:20]),
        ):
            with self.subTest(link=what):
                problem = self.recording_problem(data)
                state = self.open_link(self.site.url + "player.html#" + encode(data))
                if problem:
                    self.assertEqual(state, "error")
                    message = self.shown("#player .ink-message")
                    self.assertEqual(message, f"This link's recording {problem}.")
                else:
                    self.assertEqual(state, "idle")
                    notice = self.module_answer(
                        "f.recordingNotice(Uint8Array.from(atob(arguments[0]), (c) => "
                        "c.charCodeAt(0)))",
                        base64.b64encode(data).decode(),
                    )
                    if notice:
                        self.assertEqual(
                            self.shown("#player .ink-notice"), f"This link's recording {notice}."
                        )
                    self.assertEqual(base64.b64decode(self.js(PLAYER_BYTES, "inkPlayer")), data)
                    self.shot("odd-played")
                self.assertNoPageErrors()
        self.shot("odd-refused")

    def test_a_file_opened_is_shared_and_a_long_one_offered_as_the_file(self):
        self.open("player.html")
        self.wait_player()
        work = tempfile.mkdtemp(prefix="ink-share-")
        picker = self.driver.find_element("id", "picker")
        cases = [
            # (file name, bytes, the name shown)
            ("scribble.pen", two_minute_drawing(), "drawing.pen"),
            ("unnamed.pen", with_name(hello_bytes(), ""), "unnamed.pen"),
            ("odd.pen", with_name(hello_bytes(), "../../x"), "odd.pen"),
        ]
        for file_name, data, name in cases:
            with self.subTest(file=file_name):
                path = os.path.join(work, file_name)
                with open(path, "wb") as f:
                    f.write(data)
                picker.send_keys(path)
                harness.wait_for(lambda: self.shown("#player .ink-name") == name, 20, name)
                link = self.copy("share-link")
                self.assertEqual(decode(self.fragment(link)), data)
        # The embed code, run in this page, makes a player of the same recording.
        code = self.copy("share-embed")
        self.assertIn(link, code)
        self.shot("embed-code")
        self.js(
            """
            const holder = document.createElement('template');
            holder.innerHTML = arguments[0];
            for (const node of [...holder.content.children]) {
              if (node.tagName !== 'SCRIPT') {
                document.querySelector('main').append(node);
                continue;
              }
              const script = document.createElement('script');
              script.type = 'module';
              script.textContent = node.textContent.replace(
                'InkPlayer.create(', 'window.embedded = InkPlayer.create(');
              document.body.append(script);
            }
            """,
            code,
        )
        self.assertEqual(self.wait_player("drawing"), "idle")
        self.js("document.getElementById('drawing').scrollIntoView();")
        self.shot("embedded")
        # A link holds the bytes, not the file's name: a header without a name shows none.
        self.assertEqual(self.shown("#drawing .ink-name"), "")
        self.assertEqual(
            base64.b64decode(self.js(PLAYER_BYTES, "embedded")),
            cases[-1][1],
        )
        # A recording whose link would be too long: said, and the file offered instead.
        data = noise()
        path = os.path.join(work, "noise.pen")
        with open(path, "wb") as f:
            f.write(data)
        picker.send_keys(path)
        harness.wait_for(lambda: self.shown("#player .ink-name") == "noise.pen", 20, "noise.pen")
        said = self.copy("share-link")
        self.assertIn("characters long", said)
        self.assertIn("share the file instead", said)
        self.shot("too-long")
        self.driver.find_element("css selector", ".share-out button").click()
        saved = os.path.join(self.downloads, "noise.pen")
        harness.wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved), 10, "download")
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertNoPageErrors()

    def in_view(self, selector):
        """The element is shown whole within the window (to the pixel: Firefox lays out and
        scrolls in fractions of one)."""
        return self.js(
            "const e = document.querySelector(arguments[0]);"
            "if (!e || !e.checkVisibility()) return false;"
            "const r = e.getBoundingClientRect();"
            "return r.top >= -1 && r.bottom <= innerHeight + 1 && r.height > 0;",
            selector,
        )

    def test_what_is_said_is_in_view_where_it_was_asked(self):
        # A laptop's window: the player fills it, and what follows it is below the fold.
        self.driver.set_window_size(1366, 768)
        self.addCleanup(self.driver.set_window_size, *self.window)
        self.open("player.html?src=hello.pen&speed=9")
        self.wait_player()
        harness.wait_for(lambda: self.shown("#player .ink-notice"), 10, "the speed's notice")
        self.assertTrue(self.in_view("#player .ink-notice"), "the player's notice")
        for button in ("share-link", "share-embed"):
            with self.subTest(button):
                self.copy(button)
                # Brought into view, smoothly where the browser scrolls so.
                harness.wait_for(lambda: self.in_view(".share-out"), 10, "the confirmation in view")
                harness.wait_for(
                    lambda: self.in_view(f"#share .{button}"), 10, "the button in view"
                )
        self.shot("in-view")
        self.assertNoPageErrors()

    @harness.chromium_only("a request is refused through Chromium's debugger")
    def test_a_share_that_cannot_load_its_code_says_so(self):
        self.open("player.html?src=hello.pen")
        self.wait_player()
        # The link's code, fetched when a button asks for it, cannot be had (offline, or a
        # server without it).
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/share-link.js"]})
        self.addCleanup(self.driver.execute_cdp_cmd, "Network.setBlockedURLs", {"urls": []})
        for button, label in (("share-link", "Copy link"), ("share-embed", "Copy embed code")):
            with self.subTest(button):
                said = self.copy(button)
                self.assertTrue(said.startswith(f"{label} cannot be done: "), said)
        self.assertNoPageErrors(allowed=("share-link.js",))

    def test_a_long_recording_from_an_address_is_linked_by_its_address(self):
        # noise.pen served by another origin that shares it: its own link would be too long.
        folder = tempfile.mkdtemp(prefix="ink-share-")
        data = noise()
        with open(os.path.join(folder, "noise.pen"), "wb") as f:
            f.write(data)
        other = harness.Site(folder, {"Access-Control-Allow-Origin": "*"})
        self.addCleanup(other.close)
        address = other.url + "noise.pen"
        self.assertEqual(self.open_link(f"{self.site.url}player.html?src={address}"), "idle")
        link = self.copy("share-link")
        self.assertEqual(link, f"{self.site.url}player.html?src={urllib.parse.quote(address, '')}")
        code = self.copy("share-embed")
        self.assertIn(f'InkPlayer.create("{address}"', code)
        self.assertIn(f'from "{self.site.url}ink-player.js"', code)
        self.assertEqual(self.open_link(link), "idle")
        self.assertEqual(base64.b64decode(self.js(PLAYER_BYTES, "inkPlayer")), data)
        self.assertNoPageErrors()

    def test_back_after_a_pasted_link_plays_what_the_address_names(self):
        hello = hello_bytes()
        other = with_name(made_of([(10, 10, 1), (20, 20, 1), (30, 30, 1)]), "three.pen")
        self.open_link(self.site.url + "player.html")
        link = f"{self.site.url}player.html#{encode(other)}"
        # A link pasted into the tab moves only in the page; Back returns to the address before.
        for address, data in ((link, other), (self.site.url + "player.html", hello)):
            with self.subTest(address=address[-20:]):
                if data is other:
                    self.driver.get(link)
                else:
                    self.driver.back()
                self.assertEqual(self.driver.current_url, address)
                harness.wait_for(
                    lambda: self.js("return inkPlayer.bytes?.length;") == len(data),
                    10,
                    "the address's recording",
                )
                self.assertEqual(base64.b64decode(self.js(PLAYER_BYTES, "inkPlayer")), data)
        self.assertNoPageErrors()


def zeros_deflated(mib):
    """A fragment of `mib` MiB of zeros, deflated a MiB at a time (never held whole here)."""
    packer = zlib.compressobj()
    parts = [packer.compress(bytes(1 << 20)) for _ in range(mib)]
    parts.append(packer.flush())
    return "v1." + base64.urlsafe_b64encode(b"".join(parts)).rstrip(b"=").decode()


class ShareHostileLinkTest(ShareTest):
    def peak_growth(self, fragment):
        """What opening the player with `fragment` adds to the renderers' peak memory, and the
        player's message."""
        self.driver.get("about:blank")
        before = memory.renderer_rss(self.driver)
        memory.reset_peak_rss(self.driver)
        self.assertEqual(self.open_link(self.site.url + "player.html#" + fragment), "error")
        return memory.peak_rss(self.driver) - before, self.shown("#player .ink-message")

    @harness.chromium_only(
        "Firefox opens no address over 1 MiB: a link that long never reaches the page"
    )
    def test_a_link_that_unpacks_to_a_gigabyte_is_refused_in_bounded_memory(self):
        # What any link that is refused takes: the page, its player and its module.
        ordinary, _ = self.peak_growth(encode(hello_bytes())[:-1])
        # A link of 1.4 million characters that unpacks to a GiB: it is read only as far as the
        # largest recording's payload goes (8.4 MiB), then refused.
        bomb = zeros_deflated(1024)
        grown, message = self.peak_growth(bomb)
        print(
            f"a link of {len(bomb):,} characters refused: the renderers' peak grew "
            f"{grown / 2**20:.0f} MiB, {ordinary / 2**20:.0f} MiB for a link cut short",
            file=sys.stderr,
        )
        self.assertIn("This link cannot be played", message)
        self.assertIn("more than the largest recording", message)
        self.assertLess(grown - ordinary, 64 * 2**20, "the link was unpacked far past the cap")
        self.shot("bomb")
        self.assertNoPageErrors()


def _fragment(payload):
    return "v1." + base64.urlsafe_b64encode(zlib.compress(payload)).rstrip(b"=").decode()


class ShareMakerTest(ShareTest):
    def add_to_list(self, *recordings):
        """The maker's list with these (name, bytes) added by its file picker."""
        work = tempfile.mkdtemp(prefix="ink-share-")
        self.addCleanup(shutil.rmtree, work, True)
        for name, data in recordings:
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(data)
            self.driver.find_element("id", "picker").send_keys(path)
            harness.wait_for(
                lambda: self.js(
                    "return !!document.querySelector(arguments[0]);",
                    f"#recordings li[data-name='{name}']",
                ),
                10,
                f"{name} to be listed",
            )

    def test_every_recording_of_the_list_is_shared(self):
        self.driver.get(self.site.url + "index.html")
        hello = hello_bytes()
        jumps = jumps_and_rests()
        self.add_to_list(("hello.pen", hello), ("jumps.pen", jumps))
        # jumps.pen's random samples make a link too long to share: the file is offered.
        said = self.copy("share-link", "#recordings li[data-name='jumps.pen']")
        self.assertIn("jumps.pen would be", said)
        self.assertIn("share the file instead", said)
        item = "#recordings li[data-name='hello.pen']"
        code = self.copy("share-embed", item)
        link = self.copy("share-link", item)
        self.assertEqual(decode(self.fragment(link)), hello)
        self.assertIn(link, code)
        self.shot("list")
        self.assertEqual(self.open_link(link), "idle")
        self.assertEqual(self.shown("#player .ink-name"), "hello.pen")
        self.assertEqual(base64.b64decode(self.js(PLAYER_BYTES, "inkPlayer")), hello)
        self.assertNoPageErrors()

    def test_a_deleted_recording_is_not_played_on(self):
        self.driver.get(self.site.url + "index.html")
        self.add_to_list(("gone.pen", hello_bytes()), ("kept.pen", hello_bytes()))
        # The list's player, playing: a screen that shows a replay.
        state = (
            "const box = document.querySelector('#list-player .ink-player-box');"
            "return box.querySelector('canvas') ? box.dataset.state : null;"
        )
        self.driver.find_element(
            "css selector", "#recordings li[data-name='gone.pen'] button.play"
        ).click()
        harness.wait_for(lambda: self.js(state) == "playing", 10, "gone.pen to play")
        self.assertEqual(self.shown("#list-player h3"), "Playing gone.pen")
        # Another one deleted: it plays on; itself deleted: it is played no more.
        for deleted, playing in (("kept.pen", True), ("gone.pen", False)):
            with self.subTest(deleted=deleted):
                self.driver.find_element(
                    "css selector", f"#recordings li[data-name='{deleted}'] button.delete"
                ).click()
                harness.wait_for(
                    lambda: not self.js(
                        "return !!document.querySelector(arguments[0]);",
                        f"#recordings li[data-name='{deleted}']",
                    ),
                    10,
                    f"{deleted} to be deleted",
                )
                self.assertEqual(self.js(state) == "playing", playing)
                self.assertEqual(
                    self.driver.find_element("id", "list-player").is_displayed(), playing
                )
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()
