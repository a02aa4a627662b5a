"""The player in a real browser: its pictures against the native ones, its errors, and two
players on one page."""

import base64
import os
import random
import shutil
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HELLO = os.path.join(SOURCE, "examples", "hello.pen")
REPLAY_PNG = os.path.join(SOURCE, "docs", "replay.png")


def hello_bytes():
    with open(HELLO, "rb") as f:
        return f.read()


def sharp_samples(samples, targets):
    """For each target, the first k from it at which samples k - 1 and k are pen-down at two
    places: the frames after k - 1, k and k + 1 samples all differ there, so a seek that
    stops one sample off shows the wrong picture."""
    found = []
    for t in targets:
        k = next(
            k
            for k in range(max(1, t), len(samples))
            if samples[k - 1][2] == 1
            and samples[k][2] == 1
            and samples[k - 1][:2] != samples[k][:2]
        )
        found.append(k)
    return found


# Every player made by a test reports its events here, tagged with the test's own name for it.
WATCH = """
window.__events = window.__events || [];
window.__watch = (player, tag) => {
  const types = ['ready', 'play', 'pause', 'seeked', 'stop', 'ended', 'error'];
  // What it said before the test took hold of it, then what it says from now on.
  for (const [from, type, detail] of window.__said || []) {
    if (from === player && types.includes(type)) window.__events.push([tag, type, detail || {}]);
  }
  for (const type of types) {
    player.addEventListener(type, (e) => window.__events.push([tag, type, e.detail || {}]));
  }
  return player;
};
"""

# A player for the bytes given in base64 (or a URL), in a fresh element of the page.
CREATE = (
    WATCH
    + """
const [tag, source, isBytes, options] = arguments;
const element = document.createElement('div');
element.id = tag;
document.querySelector('main').append(element);
const from = isBytes ? Uint8Array.from(atob(source), (c) => c.charCodeAt(0)) : source;
window[tag] = window.__watch(InkPlayer.create(from, element, options), tag);
"""
)


class PlayerTest(harness.BrowserTest):
    def setUp(self):
        super().setUp()
        self.frames = tempfile.mkdtemp(prefix="ink-frames-")
        self.addCleanup(shutil.rmtree, self.frames, True)

    def events(self, tag, type_):
        return [
            e[2] for e in self.js("return window.__events || [];") if e[0] == tag and e[1] == type_
        ]

    def state(self, element_id):
        return self.js(
            "const e = document.getElementById(arguments[0]); return e && e.dataset.state;",
            element_id,
        )

    def canvas(self, element_id):
        return self.driver.find_element("css selector", f"#{element_id} canvas.ink-canvas")

    def steady_picture(self, element_id):
        """The player's canvas once two reads 150 ms apart agree."""
        last = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            now = self.canvas_rgb(self.canvas(element_id))
            if now == last:
                return now
            last = now
            time.sleep(0.15)
        self.fail(f"the picture of #{element_id} does not hold still")

    def assertScreenFits(self, element_id):
        """The player's canvas is scaled by the largest whole number its screen's box takes."""
        canvas = self.canvas(element_id)
        box, shown = self.js(
            "const c = arguments[0], b = c.parentElement;"
            "return [[b.clientWidth, b.clientHeight], [c.clientWidth, c.clientHeight]];",
            canvas,
        )
        scale = max(1, min(box[0] // harness.WIDTH, box[1] // harness.HEIGHT))
        self.assertEqual(shown, [harness.WIDTH * scale, harness.HEIGHT * scale], f"in {box}")

    def open_player(self, query):
        self.open("player.html?" + query)
        self.js(WATCH + "window.__watch(inkPlayer, 'player');")
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; inkPlayer.ready.then(() => done());"
        )

    def seek_and_compare(self, player, tag, element, k, pen=HELLO):
        """Seeks `player` (a JS expression) while paused to `k`, checks the native frame of
        `pen`."""
        self.js(f"return {player}.pause();")
        harness.wait_for(lambda: self.state(element) != "playing", 5, "the pause")
        before = len(self.events(tag, "seeked"))
        self.js(f"{player}.seek(arguments[0]);", k)
        harness.wait_for(lambda: len(self.events(tag, "seeked")) > before, 20, f"the seek to {k}")
        seeked = self.events(tag, "seeked")[-1]
        self.assertEqual(seeked.get("sample"), k, "the seek stopped elsewhere")
        self.assertEqual(self.state(element), "paused")
        self.assertEqual(self.js(f"return {player}.currentSample;"), k)
        self.assertPictureEqual(
            self.steady_picture(element), harness.penframe(pen, k, self.frames), f"seek-{k}"
        )


class PlayerPictureTest(PlayerTest):
    def test_played_to_the_end_shows_the_finished_picture(self):
        self.open_player("src=hello.pen&autoplay=1")
        total = len(harness.pendump(HELLO)[1])
        self.assertEqual(self.js("return inkPlayer.totalSamples;"), total)
        harness.wait_for(lambda: self.state("player") == "playing", 10, "play to start")
        time.sleep(1)
        self.shot("playing")
        # 1,195 samples at one a frame: about 20 s.
        harness.wait_for(lambda: self.events("player", "ended"), 60, "the end of the replay", 0.25)
        self.assertEqual(self.state("player"), "ended")
        self.assertEqual(self.js("return inkPlayer.currentSample;"), total)
        self.shot("ended")
        self.assertPictureEqual(
            self.canvas_rgb(self.canvas("player")), REPLAY_PNG, "finished-picture"
        )
        self.assertNoPageErrors()

    def test_seeks_show_the_native_frames(self):
        self.open_player("src=hello.pen")
        self.assertEqual(self.state("player"), "idle")
        # Forwards, backwards, the first samples, the last ones and the end.
        sharp = sharp_samples(harness.pendump(HELLO)[1], (600, 250, 900))
        self.assertNotEqual(
            harness.png_rgb(harness.penframe(HELLO, sharp[0] - 1, self.frames)),
            harness.png_rgb(harness.penframe(HELLO, sharp[0], self.frames)),
        )
        for k in (sharp[0], 1, sharp[1], 1194, 1195, 2, sharp[2]):
            with self.subTest(sample=k):
                self.seek_and_compare("inkPlayer", "player", "player", k)
        self.shot("seek")
        # Play from the finished picture starts again from the beginning.
        self.seek_and_compare("inkPlayer", "player", "player", 1195)
        self.js("inkPlayer.play();")
        harness.wait_for(
            lambda: self.state("player") == "playing"
            and 0 < self.js("return inkPlayer.currentSample;") < 600,
            10,
            "play from the start",
        )
        self.assertNoPageErrors()


class PlayerErrorTest(PlayerTest):
    def test_errors_are_said_and_the_page_keeps_working(self):
        good = hello_bytes()
        # The first one through the page's own link, the rest on the same page.
        self.open("player.html?src=missing.pen")
        self.js(WATCH)
        layout = self.layout()
        cases = [
            # (what, source, is bytes, words the message holds)
            ("a URL that is not found", "missing.pen", False, ["cannot be loaded", "404"]),
            (
                "a server that does not answer",
                "http://127.0.0.1:9/x.pen",
                False,
                ["cannot be loaded", "did not answer"],
            ),
            (
                "fewer bytes than a header",
                good[:20],
                True,
                ["not a pen recording", f"{layout.header_bytes}-byte"],
            ),
            (
                "a header cut short",
                good[: layout.header_bytes - 1],
                True,
                [f"{layout.header_bytes}-byte"],
            ),
        ]
        harness.wait_for(lambda: self.state("player") == "error", 10, "the player's error")
        self.assert_said("player", ["cannot be loaded", "404", "missing.pen"])
        self.assertControlsOff("player")
        self.shot("not-found")
        for i, (what, source, is_bytes, words) in enumerate(cases):
            with self.subTest(what):
                tag = f"bad{i}"
                if is_bytes:
                    source = base64.b64encode(source).decode()
                self.js(CREATE, tag, source, is_bytes, {"autoplay": True})
                harness.wait_for(lambda: self.state(tag) == "error", 10, f"the error of {what}")
                self.assert_said(tag, words)
                error = self.events(tag, "error")
                self.assertEqual(len(error), 1, "one error event")
                self.assertEqual(
                    error[0].get("message"),
                    self.driver.find_element("css selector", f"#{tag} .ink-message").text,
                )
                self.assertEqual(self.events(tag, "ready"), [], "a bad file is not ready")
                self.assertControlsOff(tag)
        self.shot("errors")
        # Only the failed loads themselves are in the console: nothing uncaught.
        self.assertNoPageErrors(allowed=["missing.pen", "127.0.0.1:9/x.pen"])

        # The page still plays a good recording, from bytes.
        self.js(CREATE, "good", base64.b64encode(good).decode(), True, {"speed": 3})
        harness.wait_for(lambda: self.events("good", "ready"), 10, "the good recording")
        self.assertControlsOff("good", False)
        self.assertFalse(
            self.driver.find_element("css selector", "#good .ink-message").is_displayed()
        )
        self.js("good.play();")
        harness.wait_for(
            lambda: self.js("return good.currentSample;") >= 300, 15, "the good one to play"
        )
        self.assertEqual(self.state("good"), "playing")
        self.seek_and_compare("good", "good", "good", 700)
        self.assertNoPageErrors(allowed=["missing.pen", "127.0.0.1:9/x.pen"])

    def test_files_from_elsewhere_that_fail_say_what_to_change(self):
        # The site again, from another origin that sends no Access-Control-Allow-Origin.
        other = harness.Site(self.site_path)
        self.addCleanup(other.close)
        self.open("player.html")
        self.js(WATCH)
        header = "Access-Control-Allow-Origin: " + self.site.url.rstrip("/")
        base = "must be the folder that holds inkshow.js and inkshow.wasm"
        cases = [
            # (what, the source, the player's options, words the message holds)
            (
                "a recording another origin does not share",
                other.url + "hello.pen",
                {},
                ["cannot be loaded", "answered", header],
            ),
            (
                "a base without the player's files",
                "hello.pen",
                {"base": self.site.url + "nowhere/"},
                ["cannot load inkshow from", "inkshow.js is not there (404", base],
            ),
            (
                "a base where no server answers",
                "hello.pen",
                {"base": "http://127.0.0.1:9/ink/"},
                ["cannot load inkshow from", "127.0.0.1:9 did not answer", base],
            ),
            (
                "a base another origin does not share",
                "hello.pen",
                {"base": other.url},
                ["cannot load inkshow from", "answered", header],
            ),
        ]
        for i, (what, source, options, words) in enumerate(cases):
            with self.subTest(what):
                tag = f"far{i}"
                self.js(CREATE, tag, source, False, options)
                harness.wait_for(lambda: self.state(tag) == "error", 10, f"the error of {what}")
                self.js(f"document.getElementById('{tag}').scrollIntoView();")
                self.assert_said(tag, words)
                self.assertControlsOff(tag)
        self.shot("elsewhere")
        # Nothing uncaught: only the browser's own lines about the requests it refused.
        self.assertEqual(self.js("return window.__inkErrors;"), [])
        self.assertNoPageErrors(
            allowed=[
                "Failed to load resource",
                "blocked by CORS policy",
                "Cross-Origin Request Blocked",
                "127.0.0.1:9/",
            ]
        )

    def test_a_player_that_failed_to_load_inkshow_can_be_made_again(self):
        # A base where inkshow.wasm is not yet, then is: the second player loads it.
        folder = tempfile.mkdtemp(prefix="ink-base-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(os.path.join(self.site_path, "inkshow.js"), folder)
        later = harness.Site(folder, {"Access-Control-Allow-Origin": "*"})
        self.addCleanup(later.close)
        self.open("player.html")
        self.js(WATCH)
        self.js(CREATE, "first", "hello.pen", False, {"base": later.url})
        harness.wait_for(lambda: self.state("first") == "error", 10, "the first to fail")
        self.assert_said("first", ["inkshow.wasm is not there (404"])
        shutil.copy(os.path.join(self.site_path, "inkshow.wasm"), folder)
        self.js(CREATE, "again", "hello.pen", False, {"base": later.url})
        harness.wait_for(lambda: self.events("again", "ready"), 10, "the second to be ready")
        self.assertEqual(self.events("again", "error"), [])
        self.seek_and_compare("again", "again", "again", 600)
        self.assertNoPageErrors(allowed=["inkshow.wasm"])

    def test_odd_recordings_play_as_natively_with_a_notice(self):
        good = hello_bytes()
        rng = random.Random(1195)
        noise = bytes(rng.randrange(256) for _ in range(4000))
        layout = self.layout()
        most = self.module_answer("f.recording.samplesMax")
        cases = [
            # (what, source, is bytes, samples played, words the notice holds; none: no notice)
            ("a page instead of a recording", "index.html", False, None, ["not a pen recording"]),
            (
                "random bytes",
                noise,
                True,
                len(harness.pendump_bytes(noise)[1]),
                ["not a pen recording", "labels"],
            ),
            (
                "an empty recording",
                layout.with_count(good[: layout.header_bytes], 0),
                True,
                0,
                None,
            ),
            (
                "a truncated recording",
                good[: layout.cut(100, 4)],
                True,
                100,
                ["holds only 100 of"],
            ),
            ("a huge sample count", layout.with_count(good, 0xFFFFFFF0), True, 1195, [f"{most:,}"]),
            ("bytes after the last sample", good + b"\0", True, 1195, ["bytes follow"]),
        ]
        self.open("player.html")
        self.js(WATCH)
        for i, (what, source, is_bytes, samples, words) in enumerate(cases):
            with self.subTest(what):
                tag = f"odd{i}"
                data = source
                if is_bytes:
                    source = base64.b64encode(source).decode()
                self.js(CREATE, tag, source, is_bytes, {})
                harness.wait_for(lambda: self.events(tag, "ready"), 10, f"{what} to be ready")
                self.assertEqual(self.events(tag, "error"), [])
                self.assertFalse(
                    self.driver.find_element("css selector", f"#{tag} .ink-message").is_displayed()
                )
                notice = self.driver.find_element("css selector", f"#{tag} .ink-notice")
                self.assertEqual(notice.is_displayed(), words is not None)
                for word in words or []:
                    self.assertIn(word, notice.text)
                if samples is None:
                    continue
                self.assertEqual(self.js(f"return {tag}.totalSamples;"), samples)
                if samples > 0:
                    # The picture at its end is inkshow's of the same bytes.
                    pen = os.path.join(self.frames, f"{tag}.pen")
                    with open(pen, "wb") as f:
                        f.write(data)
                    self.seek_and_compare(tag, tag, tag, samples, pen)
        self.js("document.getElementById('odd3').scrollIntoView();")
        self.shot("odd")
        self.assertNoPageErrors()

    def assertControlsOff(self, element_id, off=True):
        """The player's controls are disabled, its Download GIF is not offered and its status
        says why (`off`); or all are there to use."""
        shown = self.js(
            "return [...document.querySelectorAll(`#${arguments[0]} .ink-bar :is(button, input)`)]"
            ".filter((e) => e.checkVisibility())"
            ".map((e) => [e.dataset.action || e.className, e.disabled]);",
            element_id,
        )
        names = [name for name, _ in shown]
        self.assertEqual([name for name, disabled in shown if disabled != off], [])
        self.assertIn("play", names)
        self.assertIn("ink-progress", names)
        self.assertEqual("gif-download" in names, not off, "Download GIF")
        notice = self.driver.find_element("css selector", f"#{element_id} .ink-notice")
        if off:
            self.assertTrue(notice.is_displayed())
            self.assertIn("controls are off", notice.text)

    def assert_said(self, element_id, words):
        message = self.driver.find_element("css selector", f"#{element_id} .ink-message")
        self.assertTrue(message.is_displayed(), "the message is not shown")
        self.assertEqual(message.get_attribute("role"), "alert")
        for word in words:
            self.assertIn(word, message.text)


# Every frame event's sample, so that a test sees how the replay advanced.
SAMPLES = """
window.__samples = [];
inkPlayer.addEventListener('frame', (e) => window.__samples.push(e.detail.sample));
"""


class PlayerControlsTest(PlayerTest):
    def jumps(self):
        s = self.js("return window.__samples;")
        return [b - a for a, b in zip(s, s[1:]) if b > a]

    def test_start_at_keys_and_bar(self):
        # Start at a time, paused: the frame shown is the native one of that sample.
        self.open_player("src=hello.pen&t=7.5s")
        self.assertEqual(self.state("player"), "paused")
        self.assertScreenFits("player")
        listening = self.page_listeners()
        harness.wait_for(lambda: self.events("player", "seeked"), 10, "the start at 7.5 s")
        self.assertEqual(self.js("return inkPlayer.currentSample;"), 450)
        self.shot("start-at")
        self.assertPictureEqual(
            self.steady_picture("player"), harness.penframe(HELLO, 450, self.frames), "start-at"
        )

        # The player's keys, typed on its screen: a tenth, a sample on, a sample back.
        for key, sample in (("5", 597), (".", 598), (".", 599), (",", 598), ("9", 1075)):
            with self.subTest(key=key):
                before = len(self.events("player", "seeked"))
                screen = self.canvas("player")  # a seek puts a new one in place
                # Typed with the screen in focus: a click there would play.
                screen.send_keys(key)
                harness.wait_for(
                    lambda: len(self.events("player", "seeked")) > before, 10, f"the seek of {key}"
                )
                self.assertEqual(self.events("player", "seeked")[-1].get("sample"), sample)
                self.assertEqual(self.state("player"), "paused")
        self.assertPictureEqual(
            self.steady_picture("player"), harness.penframe(HELLO, 1075, self.frames), "key-9"
        )

        # Space plays, from where it stands, and pauses again.
        ActionChains(self.driver).send_keys(" ").perform()
        harness.wait_for(lambda: self.state("player") == "playing", 5, "Space to play")
        harness.wait_for(
            lambda: self.js("return inkPlayer.currentSample;") > 1080, 5, "play on from 1075"
        )
        ActionChains(self.driver).send_keys(" ").perform()
        harness.wait_for(lambda: self.state("player") == "paused", 5, "Space to pause")
        self.shot("paused")

        # The bar seeks where it is set.
        before = len(self.events("player", "seeked"))
        self.js(
            "const r = document.querySelector('#player .ink-progress'); r.value = 321;"
            "r.dispatchEvent(new Event('change'));"
        )
        harness.wait_for(
            lambda: len(self.events("player", "seeked")) > before, 10, "the bar's seek"
        )
        self.assertEqual(self.events("player", "seeked")[-1].get("sample"), 321)
        self.assertPictureEqual(
            self.steady_picture("player"), harness.penframe(HELLO, 321, self.frames), "bar"
        )
        # Every seek put a new screen in place: those it replaced listen no more.
        self.assertEqual(self.page_listeners(), listening)
        self.assertNoPageErrors()

    def test_a_link_and_the_element_read_options_alike(self):
        self.open_player("src=hello.pen")
        cases = [
            # (the link's key and the element's attribute, the text, the option it gives)
            ("autoplay", "autoplay", "", {"autoplay": True}),
            ("loop", "loop", "0", {"loop": False}),
            ("poster", "poster", "false", {"poster": False}),
            ("speed", "speed", "2", {"speed": 2}),
            ("t", "start-at", "1:05", {"startAt": "1:05"}),
            ("idle", "idle-time-limit", "0.5", {"idleTimeLimit": 0.5}),
            ("fit", "fit", "contain", {"fit": "contain"}),
            ("fit", "fit", "pixels", {"fit": "pixels"}),
            ("fit", "fit", "stretched", {"fit": "pixels"}),
        ]
        for key, attribute, text, option in cases:
            with self.subTest(key=key, text=text):
                read = self.driver.execute_async_script(
                    """
                    const [key, attribute, text, done] = arguments;
                    import(new URL('ink-player-element.js', document.baseURI).href).then((m) => {
                      const element = document.createElement('ink-player-options');
                      element.setAttribute(attribute, text);
                      const query = new URLSearchParams([[key, text]]).toString();
                      done([InkPlayer.optionsFromQuery('?' + query).options,
                            m.optionsFromAttributes(element)]);
                    });
                    """,
                    key,
                    attribute,
                    text,
                )
                self.assertEqual(read, [option, option])
        self.assertNoPageErrors()

    def test_the_page_and_the_screen_tell_the_keys_that_work(self):
        self.open_player("src=hello.pen")
        rows = self.js(
            "return [...document.querySelectorAll('#keys tbody tr')]"
            ".map((r) => [...r.cells].map((c) => c.textContent));"
        )
        told = self.js(
            "const c = document.querySelector('#player canvas.ink-canvas');"
            "return document.getElementById(c.getAttribute('aria-describedby')).textContent;"
        )
        self.assertGreater(len(rows), 5)
        for keys, does in rows:
            self.assertIn(f"{keys}: {does}", told)
        # What a row says is what its keys do: r restarts, Page Down goes to the next stroke.
        by_keys = dict(rows)
        self.assertEqual(by_keys["r"], "restart")
        self.assertIn("next stroke", by_keys["Page Up / Page Down"])
        self.js("return inkPlayer.seek(1);")
        before = len(self.events("player", "seeked"))
        ActionChains(self.driver).send_keys(Keys.PAGE_DOWN).perform()
        harness.wait_for(lambda: len(self.events("player", "seeked")) > before, 10, "Page Down")
        self.assertEqual(
            self.events("player", "seeked")[-1].get("sample"),
            next(k for k in self.js("return inkPlayer.strokes;") if k > 1),
        )
        self.assertNoPageErrors()

    def test_speed_buttons_idle_limit_and_loop(self):
        # Without an idle limit, every frame takes the samples of its speed and no more.
        self.open_player("src=hello.pen")
        self.js(SAMPLES)
        self.js("inkPlayer.play();")
        harness.wait_for(lambda: self.js("return inkPlayer.currentSample;") > 60, 10, "play")
        for _ in range(2):
            self.driver.find_element("css selector", "#player button[data-action=faster]").click()
        harness.wait_for(
            lambda: self.js("return inkPlayer.speed;") == 3, 5, "speed 3 from the buttons"
        )
        self.js(
            "window.__steps = [];"
            "inkPlayer.addEventListener('frame', (e) => window.__steps.push(e.detail));"
        )
        harness.wait_for(lambda: self.events("player", "ended"), 20, "the end at speed 3", 0.2)
        # Each retrace takes 3 samples; a frame the browser could not show under load joins
        # the next, whose step is then a multiple of 3 (the last may take what is left).
        steps = self.js("return window.__steps;")
        jumps = [
            b["sample"] - a["sample"]
            for a, b in zip(steps, steps[1:])
            if b["sample"] > a["sample"] and a["speed"] == b["speed"] == 3
        ]
        self.assertIn(3, jumps)
        self.assertEqual([j for j in jumps[:-1] if j % 3], [], "a step not of whole retraces")
        self.assertGreaterEqual(jumps.count(3), len(jumps) // 2, "most frames one retrace each")

        # With one, pauses longer than it pass at once; with loop, the end starts again.
        self.open_player("src=hello.pen&autoplay=1&speed=3&idle=0.1&loop=1")
        self.js(SAMPLES)
        harness.wait_for(
            lambda: self.events("player", "ended"), 20, "the end with an idle limit", 0.2
        )
        self.assertGreater(max(self.jumps()), 3, "no pause was cut")
        harness.wait_for(
            lambda: self.state("player") == "playing"
            and self.js("return inkPlayer.currentSample;") < 600,
            10,
            "the loop",
        )
        self.assertNoPageErrors()


class PlayerLongSeekTest(PlayerTest):
    def longest_recording(self):
        """The longest recording the programs take: hello.pen's samples over and over."""
        layout = self.layout()
        most = self.module_answer("f.recording.samplesMax")
        hello = hello_bytes()
        samples = hello[layout.header_bytes :]
        whole, rest = divmod(most * layout.sample_bytes, len(samples))
        data = hello[: layout.header_bytes] + samples * whole + samples[:rest]
        return layout.with_count(data, most), most

    def test_seeks_in_the_longest_recording_show_at_once(self):
        self.open_player("src=hello.pen")
        data, most = self.longest_recording()
        pen = os.path.join(self.frames, "long.pen")
        with open(pen, "wb") as f:
            f.write(data)
        self.js(CREATE, "long", base64.b64encode(data).decode(), True, {})
        harness.wait_for(lambda: self.events("long", "ready"), 20, "the long recording")
        # The end, one step back, and the middle: each the native frame, shown at once where
        # replaying up to it took up to 18 s.
        for k in (most, most - 1, most // 2):
            with self.subTest(sample=k):
                self.seek_and_compare("long", "long", "long", k, pen)
                if k == most:
                    self.driver.execute_script("document.getElementById('long').scrollIntoView();")
                    self.shot("seek-end")
        self.assertNoPageErrors()


# Calls made one right after the other, each awaited: [sequence name, the calls].
SEQUENCES = [
    ("seek then play", "await p.seek(arguments[0]); await p.play();"),
    ("two seeks", "await p.seek(arguments[0] - 200); await p.seek(arguments[0]);"),
    ("restart then seek", "p.restart(); await p.seek(arguments[0]);"),
    ("play then pause", "await p.play(); await p.pause(); await p.seek(arguments[0]);"),
]

RUN_SEQUENCE = """
const done = arguments[arguments.length - 1];
const p = inkPlayer;
(async () => { CALLS })().then(() => done(null), (e) => done(String(e)));
"""


# A call awaited, then at once what the player shows: [its sample, its state], the picture kept
# in window.__awaited for page_rgb.
AWAIT_PICTURE = """
const done = arguments[arguments.length - 1];
const p = inkPlayer;
(async () => { CALLS })().then(() => {
  const canvas = document.querySelector('#player canvas.ink-canvas');
  window.__awaited = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  done([p.currentSample, p.state]);
}, (e) => done(String(e)));
"""


# The words of the bar (arguments[0]) as a person sees them, [...] of every text shown larger
# than a pixel; and as assistive technology reads them: the texts, the buttons' names and the
# seek bar's value, less what is hidden from it.
BAR_WORDS = """
const bar = document.querySelector(arguments[0]);
const shown = [], told = [];
const walk = (node, hidden) => {
  if (node.nodeType === Node.TEXT_NODE) {
    const text = node.textContent.trim();
    const r = node.parentElement.getBoundingClientRect();
    if (text && node.parentElement.checkVisibility() && r.width > 1 && r.height > 1) {
      shown.push(text);
    }
    if (text && !hidden) told.push(text);
    return;
  }
  if (node.nodeType !== Node.ELEMENT_NODE || node.hidden || node.tagName === 'DATALIST') return;
  hidden = hidden || node.getAttribute('aria-hidden') === 'true';
  const value = node.getAttribute('aria-valuetext');
  if (!hidden && value) told.push(value);
  if (!hidden && node.tagName === 'BUTTON' && node.hasAttribute('aria-label')) {
    told.push(node.getAttribute('aria-label'));
    hidden = true;
  }
  node.childNodes.forEach((child) => walk(child, hidden));
};
walk(bar, false);
return [shown, told];
"""


class PlayerStateTest(PlayerTest):
    def speed_told(self):
        """The player's speed as its bar tells it to assistive technology."""
        return self.js(BAR_WORDS, "#player .ink-bar")[1]

    def notice(self):
        notice = self.driver.find_element("css selector", "#player .ink-notice")
        return notice.text if notice.is_displayed() else None

    def message_shown(self):
        return self.driver.find_element("css selector", "#player .ink-message").is_displayed()

    def test_calls_in_a_row_leave_one_current_run(self):
        self.open_player("src=hello.pen")
        for i, (what, calls) in enumerate(SEQUENCES):
            with self.subTest(what):
                k = 500 + 100 * i
                failure = self.driver.execute_async_script(RUN_SEQUENCE.replace("CALLS", calls), k)
                self.assertIsNone(failure)
                want = "paused" if what in ("two seeks", "play then pause") else "playing"
                harness.wait_for(
                    lambda: self.events("player", "seeked")
                    and self.events("player", "seeked")[-1].get("sample") == k,
                    20,
                    f"the seek to {k} after {what}",
                )
                time.sleep(0.5)  # long enough for a replaced run to say something
                self.assertEqual(self.state("player"), want)
                self.assertEqual(self.events("player", "error"), [])
                self.assertFalse(self.message_shown(), "the player shows an error")
                if want == "playing":
                    harness.wait_for(
                        lambda: self.js("return inkPlayer.currentSample;") > k + 20,
                        5,
                        "play on from the seek",
                    )
                    self.js("return inkPlayer.pause();")
                else:
                    self.assertPictureEqual(
                        self.steady_picture("player"),
                        harness.penframe(HELLO, k, self.frames),
                        f"sequence-{i}",
                    )
        self.shot("sequences")
        self.assertNoPageErrors()

    def test_awaited_calls_settle_on_their_picture(self):
        start = 300
        self.open_player(f"src=hello.pen&t={start}")
        strokes = self.js("return inkPlayer.strokes;")
        cases = [
            # (the calls, the sample they lead to, the state)
            ("await p.seek(700);", 700, "paused"),
            ("await p.seekStroke(3);", strokes[3], "paused"),
            ("await p.seek(0); await p.seek(900);", 900, "paused"),
            # Play from the finished picture, and restart, go from the start the link gives.
            ("await p.seek(p.totalSamples); await p.play();", start, "playing"),
            ("await p.seek(500); await p.restart();", start, "playing"),
        ]
        for calls, k, state in cases:
            with self.subTest(calls):
                answer = self.driver.execute_async_script(AWAIT_PICTURE.replace("CALLS", calls))
                self.assertIsInstance(answer, list, answer)
                shown, said = answer
                picture = self.page_rgb("window.__awaited")
                self.assertEqual(said, state)
                # A replay that plays on may have drawn a frame more by then, and says so.
                self.assertIn(shown, range(k, k + 3) if state == "playing" else [k])
                self.assertPictureEqual(
                    picture, harness.penframe(HELLO, shown, self.frames), f"awaited-{k}"
                )
                self.js("return inkPlayer.pause();")
        self.assertNoPageErrors()

    def test_picture_bar_and_api_show_one_state(self):
        self.open_player("src=hello.pen&autoplay=1")
        harness.wait_for(
            lambda: self.js("return inkPlayer.currentSample;") > 200, 10, "play to 200"
        )
        # A pause holds the picture at its sample, at its speed: the frame a seek there shows.
        self.js("return inkPlayer.pause();")
        held = self.steady_picture("player")
        k = self.js("return inkPlayer.currentSample;")
        self.assertTrue(self.js("return inkPlayer.paused;"))
        self.assertIn("×1", " ".join(self.speed_told()))
        self.assertPictureEqual(held, harness.penframe(HELLO, k, self.frames), "paused")
        self.seek_and_compare("inkPlayer", "player", "player", k)
        self.shot("paused")

        # "]" and "[" typed on the screen are the player's speed: 0 is its pause.
        self.canvas("player").send_keys(" ")
        harness.wait_for(lambda: self.state("player") == "playing", 5, "Space to play")
        ActionChains(self.driver).send_keys("]").perform()
        harness.wait_for(lambda: self.js("return inkPlayer.speed;") == 2, 5, "] on the screen")
        harness.wait_for(lambda: "×2" in " ".join(self.speed_told()), 5, "the bar at ×2")
        ActionChains(self.driver).send_keys("[").send_keys("[").perform()
        harness.wait_for(lambda: self.state("player") == "paused", 5, "[ to 0 to pause")
        self.assertTrue(self.js("return inkPlayer.paused;"))
        self.assertIn("×1", " ".join(self.speed_told()))
        stopped_at = self.js("return inkPlayer.currentSample;")
        time.sleep(0.3)
        self.assertEqual(self.js("return inkPlayer.currentSample;"), stopped_at, "it moved")
        # The next Space plays on, at the speed it went at.
        ActionChains(self.driver).send_keys(" ").perform()
        harness.wait_for(
            lambda: self.state("player") == "playing"
            and self.js("return inkPlayer.currentSample;") > stopped_at + 10,
            5,
            "Space to play on",
        )
        self.assertEqual(self.js("return inkPlayer.speed;"), 1)

        # The start is a seek as any other; a stop is not the end, and play starts again.
        self.js("return inkPlayer.pause();")
        seeked = len(self.events("player", "seeked"))
        self.js("return inkPlayer.seek(0);")
        harness.wait_for(
            lambda: len(self.events("player", "seeked")) > seeked, 5, "seeked at the start"
        )
        self.assertEqual(self.events("player", "seeked")[-1].get("sample"), 0)
        self.js("return inkPlayer.play();")
        harness.wait_for(lambda: self.js("return inkPlayer.currentSample;") > 60, 5, "play")
        self.driver.find_element("css selector", "#player button[data-action=stop]").click()
        harness.wait_for(lambda: self.state("player") == "stopped", 5, "the stop")
        self.assertEqual(self.events("player", "ended"), [])
        self.assertEqual(len(self.events("player", "stop")), 1)
        self.assertTrue(self.js("return inkPlayer.paused;"))
        self.shot("stopped")
        self.js("return inkPlayer.play();")
        harness.wait_for(
            lambda: self.state("player") == "playing"
            and 0 < self.js("return inkPlayer.currentSample;") < 100,
            5,
            "play from the start after the stop",
        )
        self.assertNoPageErrors()

    def test_the_bar_repeats_not_the_picture_and_tells_each_thing_once(self):
        self.open_player("src=hello.pen&speed=2&t=5s")
        harness.wait_for(lambda: self.events("player", "seeked"), 10, "the start at 5 s")
        shown, told = self.js(BAR_WORDS, "#player .ink-bar")
        # The picture's own status line shows the speed ("*2"): the bar shows the time, and
        # the name, which the picture does not.
        self.assertNotIn("×", " ".join(shown))
        self.assertIn("0:05 / 0:19", shown)
        self.assertIn("hello.pen", shown)
        # Assistive technology, to which the picture says nothing, hears each once.
        for words in ("0:05", "×2", "hello.pen", "Faster"):
            with self.subTest(words):
                self.assertEqual(" | ".join(told).count(words), 1, told)
        self.shot("bar")
        self.assertNoPageErrors()

    def test_speeds_out_of_range_are_brought_in_and_said(self):
        # The link's speed: the fastest, said.
        self.open_player("src=hello.pen&speed=9&t=5s")
        self.assertEqual(self.js("return inkPlayer.speed;"), 3)
        self.assertEqual(self.notice(), "Speed 9 is not one of 1 to 3: playing at ×3.")
        # A paused seek keeps the speed play goes at.
        harness.wait_for(lambda: self.events("player", "seeked"), 10, "the start at 5 s")
        self.assertIn("×3", " ".join(self.speed_told()))
        self.shot("speed-said")
        cases = [
            # (asked, the speed it plays at, what is said; None: nothing)
            (0, 1, "Speed 0 is not one of 1 to 3: playing at ×1."),
            (2, 2, None),
            ("fast", 2, "Speed fast is not a number: playing at ×2."),
            (2.4, 2, "Speed 2.4 is not one of 1 to 3: playing at ×2."),
            (3, 3, None),
        ]
        for asked, speed, said in cases:
            with self.subTest(asked=asked):
                got = self.driver.execute_async_script(
                    "const done = arguments[arguments.length - 1];"
                    "inkPlayer.setSpeed(arguments[0]).then(done);",
                    asked,
                )
                self.assertEqual(got, speed)
                self.assertEqual(self.js("return inkPlayer.speed;"), speed)
                self.assertEqual(self.notice(), said)
                self.assertIn(f"×{speed}", " ".join(self.speed_told()))
        # In the error state too, the bar tells a speed play would go at.
        self.open_player("src=missing.pen")
        harness.wait_for(lambda: self.state("player") == "error", 10, "the error")
        self.assertNotIn("×0", " ".join(self.speed_told()))
        self.assertIn("×", " ".join(self.speed_told()))
        self.assertNoPageErrors(allowed=["missing.pen"])


class EmbedTest(PlayerTest):
    def test_two_players_run_independently(self):
        self.open("embed.html")
        self.js(
            WATCH + "window.__watch(players[0], 'first'); window.__watch(players[1], 'second');"
        )
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "Promise.all(players.map((p) => p.ready)).then(() => done());"
        )
        # Each of the pair has its own screen (the element under them is another player).
        self.assertEqual(
            len(self.driver.find_elements("css selector", ".pair canvas.ink-canvas")), 2
        )
        # The first plays at speed 2 by itself; the second shows its poster, the finished picture.
        harness.wait_for(
            lambda: self.js("return players[0].currentSample;") > 120, 10, "the first to play"
        )
        self.assertEqual(self.state("first"), "playing")
        self.assertEqual(self.js("return players[0].speed;"), 2)
        harness.wait_for(
            lambda: self.js("return players[1].currentSample;") == 1195, 10, "the second's poster"
        )
        self.assertPictureEqual(self.steady_picture("second"), REPLAY_PNG, "poster")
        self.shot("both")

        # The first paused holds still while the second plays from the start.
        self.js("players[0].pause();")
        harness.wait_for(lambda: self.state("first") == "paused", 5, "the first to pause")
        held = self.steady_picture("first")
        held_at = self.js("return players[0].currentSample;")
        self.js("players[1].play();")
        harness.wait_for(
            lambda: 30 < self.js("return players[1].currentSample;") < 1195,
            10,
            "the second to play from the start",
        )
        time.sleep(0.5)
        self.assertEqual(self.state("second"), "playing")
        self.assertEqual(self.js("return players[0].currentSample;"), held_at)
        self.assertEqual(self.canvas_rgb(self.canvas("first")), held, "the paused one moved")

        # A seek of the first leaves the second playing on.
        second_before = self.js("return players[1].currentSample;")
        self.seek_and_compare("players[0]", "first", "first", 300)
        self.assertEqual(self.state("second"), "playing")
        self.assertGreater(self.js("return players[1].currentSample;"), second_before)
        self.shot("independent")
        self.assertNoPageErrors()

    @harness.chromium_only(
        "the names assistive technology reads (Firefox's WebDriver BiDi computes none)"
    )
    def test_two_players_have_names_of_their_own(self):
        self.open("embed.html")
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "Promise.all(players.map((p) => p.ready)).then(() => done());"
        )
        # Two players, each of which assistive technology tells apart from the other.
        parts = {"the screen": "canvas.ink-canvas", "the bar": ".ink-bar", "the seek bar": "input"}
        for what, selector in parts.items():
            with self.subTest(what):
                names = [
                    e.accessible_name
                    for e in self.driver.find_elements("css selector", f".pair {selector}")
                ]
                self.assertEqual(len(names), 2)
                self.assertNotIn("", names)
                self.assertEqual(len(set(names)), 2, f"{what}: {names}")
        self.assertNoPageErrors()

    @harness.chromium_only(
        "the names assistive technology reads (Firefox's WebDriver BiDi computes none)"
    )
    def test_a_player_has_one_play_button_for_assistive_technology(self):
        self.open("player.html?src=hello.pen")
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; inkPlayer.ready.then(() => done());"
        )
        harness.wait_for(
            lambda: self.driver.find_element(
                "css selector", "#player .ink-big-play"
            ).is_displayed(),
            10,
            "the poster's play button",
        )
        # The buttons shown that are not hidden from assistive technology, by their names.
        named = [
            b.accessible_name
            for b in self.driver.find_elements("css selector", "#player button")
            if b.is_displayed()
            and not self.js("return !!arguments[0].closest('[aria-hidden=true]');", b)
        ]
        self.assertEqual(named.count("Play"), 1, named)
        # The poster's button still plays, for a pointer.
        self.driver.find_element("css selector", "#player .ink-big-play").click()
        harness.wait_for(lambda: self.state("player") == "playing", 10, "the big button to play")
        self.assertNoPageErrors()


def native_stroke_starts(samples):
    """Where each run of pen-down samples begins, from pendump's list."""
    return [i for i, s in enumerate(samples) if s[2] == 1 and (i == 0 or samples[i - 1][2] != 1)]


class PlayerStrokeTest(PlayerTest):
    def seek_and_check(self, seek, k, what, name):
        """`seek()` lands the player on sample `k`, told by its seeked event, showing the
        native picture there."""
        before = len(self.events("player", "seeked"))
        seek()
        harness.wait_for(lambda: len(self.events("player", "seeked")) > before, 20, what)
        self.assertEqual(self.events("player", "seeked")[-1].get("sample"), k, what)
        self.assertEqual(self.js("return inkPlayer.currentSample;"), k, what)
        self.assertPictureEqual(
            self.steady_picture("player"), harness.penframe(HELLO, k, self.frames), name
        )

    def test_strokes_are_ticks_keys_and_api(self):
        starts = native_stroke_starts(harness.pendump(HELLO)[1])
        self.assertGreater(len(starts), 2, "hello.pen should have several strokes")
        self.open_player("src=hello.pen")
        self.assertEqual(self.js("return inkPlayer.strokes;"), starts)
        # The bar's ticks: the range's datalist, one named option a stroke.
        ticks = self.js(
            "const r = document.querySelector('#player .ink-progress');"
            "return [...r.list.options].map((o) => [Number(o.value), o.label]);"
        )
        self.assertEqual(ticks, [[s, f"Stroke {i + 1}"] for i, s in enumerate(starts)])

        # Page Down from the start goes to each stroke in turn, Page Up comes back; the picture
        # is the native one at each.
        self.driver.find_element("css selector", "#player .ink-progress").click()
        self.js("return inkPlayer.seek(0);")
        walk = [(Keys.PAGE_DOWN, k) for k in starts[:3]] + [
            (Keys.PAGE_UP, starts[1]),
            (Keys.PAGE_UP, starts[0]),
        ]

        def press(key):
            self.driver.find_element("css selector", "#player .ink-progress").send_keys(key)

        for key, k in walk:
            with self.subTest(key=key, k=k):
                self.seek_and_check(
                    lambda: press(key), k, f"the key to stroke start {k}", f"key-{k}"
                )
        self.shot("strokes-keys")

        # seekStroke(n) lands on the nth start; past the list it stops at its last one.
        last = len(starts) - 1
        for n, k in (
            (last // 2, starts[last // 2]),
            (last, starts[last]),
            (last + 5, starts[last]),
        ):
            with self.subTest(n=n):
                self.seek_and_check(
                    lambda: self.js("inkPlayer.seekStroke(arguments[0]);", n),
                    k,
                    f"seekStroke({n})",
                    f"stroke-{n}",
                )
        self.shot("strokes")
        self.assertNoPageErrors()

    def test_the_seek_bar_tells_time_and_stroke_in_words(self):
        self.open_player("src=hello.pen")
        starts = self.js("return inkPlayer.strokes;")
        bar = self.driver.find_element("css selector", "#player .ink-progress")
        k = (starts[2] + starts[3]) // 2
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "inkPlayer.seek(arguments[0]).then(done);",
            k,
        )
        said = f"0:{k // 60:02d} of 0:19, stroke 3 of {len(starts)}"
        self.assertEqual(bar.get_attribute("aria-valuetext"), said)
        # While the bar is moved (before it seeks), its words follow where it is.
        self.js("arguments[0].value = '0'; arguments[0].dispatchEvent(new Event('input'));", bar)
        first = "stroke 1" if starts[0] == 0 else "before stroke 1"
        self.assertEqual(
            bar.get_attribute("aria-valuetext"), f"0:00 of 0:19, {first} of {len(starts)}"
        )
        self.assertNoPageErrors()

    def test_strokes_asked_for_while_loading_go_by_the_strokes(self):
        self.open_player("src=hello.pen")
        starts = self.js("return inkPlayer.strokes;")
        self.js(WATCH)
        cases = [
            # (what is asked while it loads, its options, the sample it goes to)
            ("the next stroke", {"poster": False}, next(k for k in starts if k > 0)),
            ("the previous stroke", {"startAt": starts[2] + 5}, starts[2]),
        ]
        for i, (ask, options, k) in enumerate(cases):
            with self.subTest(ask=ask):
                tag = f"early{i}"
                self.js(ASKED_EARLY, tag, ask, options)
                harness.wait_for(
                    lambda: [e.get("sample") for e in self.events(tag, "seeked")][-1:] == [k],
                    10,
                    f"{ask} to go to {k}",
                )
                self.assertEqual(self.js(f"return {tag}.currentSample;"), k)
                self.js(f"{tag}.destroy();")
        self.assertNoPageErrors()


class PlayerEndTest(PlayerTest):
    def test_a_start_at_or_past_the_end_is_the_finished_picture(self):
        cases = [
            # (the link's query, the state it shows the finished picture in; None: it loops)
            ("autoplay=1&loop=1&t=9999", None),
            ("autoplay=1&loop=1&t=1195", None),
            ("autoplay=1&t=9999", "ended"),
            ("t=9999", "paused"),
        ]
        for query, state in cases:
            with self.subTest(query=query):
                self.open_player("src=hello.pen&" + query)
                if state:
                    harness.wait_for(lambda: self.state("player") == state, 10, state)
                    self.assertEqual(self.js("return inkPlayer.currentSample;"), 1195)
                    self.assertPictureEqual(
                        self.steady_picture("player"), REPLAY_PNG, "finished-" + query
                    )
                    ended = len(self.events("player", "ended"))
                    # Play plays it from the start: there is nothing after the end.
                    self.js("inkPlayer.play();")
                else:
                    # The finished picture, then the loop from the start: one end, not one a
                    # frame.
                    ended = 1
                harness.wait_for(
                    lambda: 60 < self.js("return inkPlayer.currentSample;") < 600,
                    10,
                    "play from the start",
                )
                self.assertEqual(self.state("player"), "playing")
                self.assertEqual(len(self.events("player", "ended")), ended)
                self.shot("from-the-start")
                self.assertNoPageErrors()

    def test_an_empty_recording_loops_not(self):
        self.open("player.html")
        self.js(WATCH)
        layout = self.layout()
        empty = layout.with_count(hello_bytes()[: layout.header_bytes], 0)
        options = {"autoplay": True, "loop": True}
        self.js(CREATE, "empty", base64.b64encode(empty).decode(), True, options)
        self.js("document.getElementById('empty').scrollIntoView();")
        harness.wait_for(lambda: self.events("empty", "ended"), 10, "its end")
        # Long enough for hundreds of restarts, were it to start again at its end.
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; setTimeout(done, 1000);"
        )
        self.assertEqual(len(self.events("empty", "ended")), 1)
        self.assertNoPageErrors()


# A player of hello.pen (options arguments[2]) in a fresh element, asked at once, while its
# recording loads, to do what arguments[1] names. What it throws is kept as the page's errors.
ASKED_EARLY = (
    WATCH
    + """
const [tag, ask, options] = arguments;
const element = document.createElement('div');
element.id = tag;
document.querySelector('main').prepend(element); // in view: its first run starts at once
const p = window.__watch(InkPlayer.create('hello.pen', element, options), tag);
window[tag] = p;
const asks = {
  nothing: () => {},
  destroy: () => p.destroy(),
  restart: () => p.restart(),
  "the next stroke": () => p.nextStroke(),
  "the previous stroke": () => p.previousStroke(),
  "the bar's restart": () => element.querySelector('button[data-action=restart]').click(),
};
try {
  asks[ask]();
} catch (e) {
  window.__inkErrors.push('thrown: ' + e);
}
"""
)


# A run of inkshow on a box of its own, let go of as it starts (or given a base with no module),
# and what became of its promises once it had time to end: [what started did, what ended gave,
# whether a module was made].
LET_GO = """
const done = arguments[arguments.length - 1];
const [base, letGo, refused] = arguments;
import(new URL('program-run.js', document.baseURI).href).then(async (m) => {
  const box = document.createElement('div');
  document.querySelector('main').append(box);
  // An instance the browser cannot make, as when it has no memory for one.
  const instantiate = WebAssembly.instantiate;
  if (refused) WebAssembly.instantiate = () => Promise.reject(new RangeError('out of memory'));
  const run = new m.ProgramRun({
    program: 'inkshow',
    base: new URL(base, document.baseURI),
    container: box,
    picture: { width: 640, height: 480 },
    args: ['hello.pen'],
  });
  if (letGo) run.dispose();
  const started = await run.started.then(
    () => 'started',
    (e) => (e.name === 'AbortError' ? 'let go of' : 'failed'),
  );
  WebAssembly.instantiate = instantiate;
  // A run that ends gives its status; one left hanging gives 'still running' at the bound.
  const bound = new Promise((resolve) => setTimeout(() => resolve('still running'), 5000));
  const ended = await Promise.race([run.ended, bound]);
  box.remove();
  done([started, ended, run.module !== null]);
});
"""


class PlayerLifeCycleTest(PlayerTest):
    def test_ready_comes_first_and_a_destroyed_player_says_nothing(self):
        self.open_player("src=hello.pen")
        cases = [
            # (what is asked while it loads, its options, the events it sends, its state)
            ("nothing", {"autoplay": True}, ["ready", "play", "pause"], "playing"),
            ("destroy", {"autoplay": True}, [], None),
            ("destroy", {"startAt": "5s"}, [], None),
            ("restart", {}, ["ready", "play", "pause"], "playing"),
            ("the bar's restart", {}, ["ready", "play", "pause"], "playing"),
        ]
        for i, (ask, options, said, state) in enumerate(cases):
            with self.subTest(ask=ask, options=options):
                tag = f"early{i}"
                self.js(ASKED_EARLY, tag, ask, options)
                if state:
                    harness.wait_for(lambda: self.state(tag) == state, 10, f"{tag} to be {state}")
                    # Played from the start: the restart waited for the recording.
                    harness.wait_for(
                        lambda: 30 < self.js(f"return {tag}.currentSample;") < 300,
                        10,
                        f"{tag} to play from the start",
                    )
                    self.js(f"return {tag}.pause();")
                else:
                    # Long enough for the recording to load and a run to start, were one to.
                    self.driver.execute_async_script(
                        "const done = arguments[arguments.length - 1];"
                        f"{tag}.ready.then(() => setTimeout(done, 1000));"
                    )
                    self.assertEqual(
                        self.js(f"return document.getElementById('{tag}').children.length;"),
                        0,
                        "the destroyed player's element is not left empty",
                    )
                told = [e[1] for e in self.js("return window.__events;") if e[0] == tag]
                self.assertEqual([t for t in told if t != "seeked"], said)
                self.assertNoPageErrors()

    def test_a_run_that_never_starts_ends(self):
        self.open_player("src=hello.pen")
        cases = [
            # (the module's base, let go of at once, its instance refused, what started did,
            # ended, a module made)
            ("inkshow.js", True, False, "let go of", None, False),
            ("nowhere/inkshow.js", False, False, "failed", None, False),
            ("nowhere/inkshow.js", True, False, "let go of", None, False),
            ("inkshow.js", False, True, "failed", None, False),
            # (a run that starts ends as the program does: here its recording is not there)
            ("inkshow.js", False, False, "started", 1, True),
        ]
        for base, let_go, refused, started, ended, made in cases:
            with self.subTest(base=base, let_go=let_go, refused=refused):
                run = self.driver.execute_async_script(LET_GO, base, let_go, refused)
                self.assertEqual(run, [started, ended, made])
        self.assertNoPageErrors(allowed=("nowhere/inkshow",))

    def test_seeked_answers_only_a_seek(self):
        # The poster is a run ahead to the finished picture: the player's first view, no seek.
        self.open_player("src=hello.pen")
        harness.wait_for(
            lambda: self.js("return inkPlayer.currentSample;") == 1195, 10, "the poster"
        )
        self.assertPictureEqual(self.steady_picture("player"), REPLAY_PNG, "poster")
        self.assertEqual(self.state("player"), "idle")
        self.assertEqual(self.events("player", "seeked"), [])
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; inkPlayer.seek(400).then(done);"
        )
        self.assertEqual(self.events("player", "seeked"), [{"sample": 400}])
        self.assertNoPageErrors()


# Far below the view: an <ink-player> element, then a player InkPlayer.create makes.
FAR_PLAYERS = (
    WATCH
    + """
const done = arguments[arguments.length - 1];
import(new URL('ink-player-element.js', document.baseURI).href).then(() => {
  const spacer = () => Object.assign(document.createElement('div'), { style: 'height: 3000px' });
  const element = document.createElement('ink-player');
  element.id = 'far-element';
  for (const [k, v] of [['src', 'hello.pen'], ['autoplay', ''], ['loop', ''], ['speed', '2'],
                        ['start-at', '5s'], ['idle-time-limit', '0.5']]) {
    element.setAttribute(k, v);
  }
  const box = document.createElement('div');
  box.id = 'far-create';
  document.querySelector('main').append(spacer(), element, spacer(), box);
  window.__elementEvents = [];
  for (const type of ['ready', 'play', 'seeked']) {
    element.addEventListener(type, (e) => window.__elementEvents.push([type, e.detail]));
  }
  window.farElement = element;
  window.farCreate = window.__watch(
    InkPlayer.create('hello.pen', box, { autoplay: true }), 'far-create');
  done();
});
"""
)


class PlayerLazyTest(PlayerTest):
    def test_players_off_screen_start_in_view(self):
        self.open_player("src=hello.pen")
        self.driver.execute_async_script(FAR_PLAYERS)
        harness.wait_for(
            lambda: self.events("far-create", "ready")
            and ["ready", {}] in self.js("return window.__elementEvents;"),
            10,
            "both to be ready",
        )
        # Loaded and checked, but no run of inkshow while out of view.
        time.sleep(1)
        for tag in ("far-element", "far-create"):
            with self.subTest(tag=tag):
                self.assertEqual(self.state(tag), "idle")
                self.assertEqual(
                    self.js(f"return document.getElementById('{tag}').dataset.sample;"), "0"
                )
        self.assertEqual(self.js("return farCreate.totalSamples;"), 1195)

        # The element in view: it plays with its attributes' options, from 5 s at speed 2.
        self.js("farElement.scrollIntoView();")
        harness.wait_for(lambda: self.state("far-element") == "playing", 10, "the element to play")
        harness.wait_for(
            lambda: any(t == "seeked" for t, _ in self.js("return window.__elementEvents;")),
            10,
            "the element's start at 5 s",
        )
        seeked = [d for t, d in self.js("return window.__elementEvents;") if t == "seeked"]
        self.assertEqual(seeked[0], {"sample": 5 * 60})
        self.assertEqual(self.js("return farElement.player.speed;"), 2)
        self.assertTrue(self.js("return farElement.player.options.loop;"))
        self.assertEqual(self.js("return farElement.player.options.idleTimeLimit;"), 0.5)
        self.assertEqual(self.state("far-create"), "idle", "the other one started too")
        self.shot("element-in-view")
        # A changed attribute is a player afresh with it.
        self.js("farElement.setAttribute('speed', '3');")
        harness.wait_for(
            lambda: self.js("return farElement.player.speed;") == 3,
            10,
            "speed 3 from the attribute",
        )

        # The other in view plays too.
        self.js("document.getElementById('far-create').scrollIntoView();")
        harness.wait_for(
            lambda: self.js("return farCreate.currentSample;") > 60, 10, "the created one to play"
        )
        self.assertEqual(self.state("far-create"), "playing")
        self.shot("create-in-view")
        self.assertNoPageErrors()

    def test_the_embedding_page_shows_the_element(self):
        self.open("embed.html")
        self.js("document.getElementById('third').scrollIntoView();")
        harness.wait_for(
            lambda: self.js("return document.getElementById('third').player.currentSample;") > 400,
            15,
            "the element to play past 5 s",
        )
        self.assertEqual(self.state("third"), "playing")
        self.assertEqual(self.js("return document.getElementById('third').player.speed;"), 3)
        self.shot("embed-element")
        self.assertNoPageErrors()


class PlayerReducedMotionTest(PlayerTest):
    """Asked for less motion, a player starts nothing by itself: the finished picture waits with
    its play button, and a loop plays once."""

    media = {"prefers-reduced-motion": "reduce"}

    def test_nothing_plays_or_loops_by_itself(self):
        self.open_player("src=hello.pen&autoplay=1&loop=1&speed=3")
        self.assertPictureEqual(self.steady_picture("player"), REPLAY_PNG, "waiting")
        self.assertEqual(self.state("player"), "idle")
        self.assertEqual(self.events("player", "play"), [])
        big = self.driver.find_element("css selector", "#player .ink-big-play")
        self.assertTrue(big.is_displayed())
        self.shot("waiting")
        # Played when asked, to its end, and not again.
        big.click()
        harness.wait_for(lambda: self.state("player") == "playing", 5, "play")
        harness.wait_for(lambda: self.events("player", "ended"), 30, "the end")
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; setTimeout(done, 1000);"
        )
        self.assertEqual(self.state("player"), "ended")
        self.assertEqual(len(self.events("player", "ended")), 1)
        self.assertEqual(len(self.events("player", "play")), 1)
        self.assertNoPageErrors()


class PlayerTouchTest(PlayerTest):
    """On a phone's touch screen the picture plays and pauses on a tap, and a swipe that starts
    on it scrolls the page."""

    def setUp(self):
        super().setUp()
        self.emulate(390, 844)

    def middle(self):
        r = self.js("return arguments[0].getBoundingClientRect().toJSON();", self.canvas("player"))
        return round(r["left"] + r["width"] / 2), round(r["top"] + r["height"] / 2)

    def test_a_tap_plays_and_pauses(self):
        self.open_player("src=hello.pen")
        self.assertTrue(self.js("return matchMedia('(pointer: coarse)').matches;"))
        harness.wait_for(lambda: self.state("player") == "idle", 10, "the first view")
        for state in ("playing", "paused", "playing"):
            with self.subTest(tap_to=state):
                self.finger([self.middle()])
                harness.wait_for(lambda: self.state("player") == state, 5, state)
        self.shot("tapped")
        self.assertNoPageErrors()

    @harness.chromium_only("Firefox's driven touches reach the page's events, never its scrolling")
    def test_a_swipe_that_starts_on_the_picture_scrolls(self):
        self.open_player("src=hello.pen")
        harness.wait_for(lambda: self.state("player") == "idle", 10, "the first view")
        # Room below the player to scroll into, whatever else the page holds.
        self.js("document.body.style.paddingBottom = '2000px'; scrollTo(0, 0);")
        r = self.js("return arguments[0].getBoundingClientRect().toJSON();", self.canvas("player"))
        x, low = self.middle()[0], round(r["bottom"]) - 5
        self.finger([(x, max(5, low - 10 * i)) for i in range(0, 25)])
        harness.wait_for(lambda: self.js("return scrollY;") > 100, 5, "the page to scroll")
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()
