"""The maker in a real browser, driven by the driver's own mouse and keyboard events: a
recording made, listed, downloaded, viewed, kept over a reload and deleted; hostile uploads;
a storage that refuses to keep a recording."""

import base64
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import video_test  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HELLO = os.path.join(SOURCE, "examples", "hello.pen")

BLACK = (0, 0, 0)
DARK_GREY = (0x55, 0x55, 0x55)  # palette index 8
LIGHT_GREY = (0xAA, 0xAA, 0xAA)  # palette index 7

# The menu's buttons: make, view, quit (picture pixels).
MAKE = (300, 165)
VIEW = (300, 205)
QUIT = (300, 245)

# The drag drawn with the left button held, in picture pixels.
DRAG_PATH = [(120, 120), (320, 220), (420, 140), (420, 320)]


def distance_to_segment(p, a, b):
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy), t


def along_path(p, path):
    """Distance of `p` from the polyline `path`, and how far along it p's nearest point lies."""
    best = (float("inf"), 0.0)
    travelled = 0.0
    for a, b in zip(path, path[1:]):
        d, t = distance_to_segment(p, a, b)
        length = math.dist(a, b)
        if d < best[0]:
            best = (d, travelled + t * length)
        travelled += length
    return best


def points_along(path, step):
    """Points every `step` pixels along the polyline, its corners included."""
    points = [path[0]]
    for (ax, ay), (bx, by) in zip(path, path[1:]):
        n = max(1, round(math.dist((ax, ay), (bx, by)) / step))
        points += [
            (round(ax + (bx - ax) * i / n), round(ay + (by - ay) * i / n)) for i in range(1, n + 1)
        ]
    return points


# Every picture the page puts on a canvas whose status line is the replay's (light grey at the
# bottom): the first and the last are kept. Only watches what is drawn.
WATCH_REPLAY = """
const seen = (window.__replay = { count: 0, first: null, last: null });
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
  const d = image.data, i = (470 * 640 + 630) * 4;
  if (image.width === 640 && d[i] === 170 && d[i + 1] === 170 && d[i + 2] === 170) {
    const copy = new Uint8Array(d);
    seen.count++;
    if (!seen.first) seen.first = copy;
    seen.last = copy;
  }
  return put.call(this, image, ...rest);
};
"""

STORED = """
const done = arguments[arguments.length - 1];
const r = indexedDB.open('inkcraft');
r.onsuccess = () => {
  const db = r.result;
  if (!db.objectStoreNames.contains('recordings')) { done([]); return; }
  const all = db.transaction('recordings').objectStore('recordings').getAll();
  all.onsuccess = () =>
    done(all.result.map((x) => [x.name, btoa(String.fromCharCode(...x.bytes))]));
  all.onerror = () => done(['error', String(all.error)]);
};
r.onerror = () => done(['error', String(r.error)]);
"""


class MakerTest(harness.BrowserTest):
    def setUp(self):
        super().setUp()
        self.work = tempfile.mkdtemp(prefix="ink-maker-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def parse_pen(self, data):
        """(name, samples) of a pen file's bytes; fails unless the programs take them whole."""
        self.assertIsNone(self.recording_problem(data), "not a well-formed recording")
        return harness.pendump_bytes(data)

    # --- the page ----------------------------------------------------------------------

    def open_maker(self):
        self.open("index.html")
        harness.wait_for(
            lambda: "running" in self.driver.find_element("id", "status").text,
            20,
            "inkcraft to start",
        )
        self.wait_screen(self.at_menu, "the menu")

    def canvas(self):
        return self.driver.find_element("css selector", "#screen canvas.ink-canvas")

    def px(self, x, y):
        return self.pixel(self.canvas(), x, y)

    def at_menu(self):
        return (
            self.px(205, 165) == DARK_GREY
            and self.px(205, 205) == DARK_GREY
            and self.px(630, 470) == BLACK
        )

    def at_prompt(self):
        return self.px(160, 185) == LIGHT_GREY and self.px(210, 240) == DARK_GREY

    def recording(self):
        return self.px(630, 470) == DARK_GREY

    def replaying(self):
        return self.px(630, 470) == LIGHT_GREY

    def wait_screen(self, test, what, timeout=10):
        harness.wait_for(test, timeout, what, 0.03)

    def viewport_point(self, x, y):
        """The viewport's CSS pixel over picture pixel (x, y) of the scaled canvas."""
        r = self.js("return arguments[0].getBoundingClientRect().toJSON();", self.canvas())
        return (
            math.floor(r["left"] + (x + 0.5) * r["width"] / harness.WIDTH),
            math.floor(r["top"] + (y + 0.5) * r["height"] / harness.HEIGHT),
        )

    def pointer(self, duration=0):
        actions = ActionBuilder(self.driver, duration=duration)
        return actions, actions.pointer_action

    def click_at(self, x, y):
        actions, mouse = self.pointer()
        mouse.move_to_location(*self.viewport_point(x, y))
        mouse.pause(0.1)
        mouse.click()
        actions.perform()

    def drag(self, path, step=6):
        """The left button held along `path`, a few pixels a move, as a hand would."""
        points = points_along(path, step)
        actions, mouse = self.pointer(duration=15)
        mouse.move_to_location(*self.viewport_point(*points[0]))
        mouse.pause(0.3)
        mouse.pointer_down()
        mouse.pause(0.1)
        for p in points[1:]:
            mouse.move_to_location(*self.viewport_point(*p))
            if p in path:
                # A hand slows at a turn; the pen rests there for a few frames even when a
                # loaded machine runs the frames late.
                mouse.pause(0.1)
        mouse.pause(0.2)
        mouse.pointer_up()
        mouse.pause(0.3)
        actions.perform()

    def type_on_screen(self, text):
        self.canvas().send_keys(text)

    def ask_name(self, button, name):
        self.click_at(*button)
        self.wait_screen(self.at_prompt, "the name prompt")
        self.type_on_screen(name)
        time.sleep(0.3)
        self.shot(f"typed-{button[1]}")
        self.type_on_screen(Keys.ENTER)

    def row(self, name):
        return self.driver.find_element("css selector", f'#recordings li[data-name="{name}"]')

    def listed(self):
        # Read in one go: the page may put a new list in place between two reads.
        return self.js(
            "return [...document.querySelectorAll('#recordings li[data-name]')]"
            ".map((li) => li.dataset.name);"
        )

    def stored(self):
        found = self.driver.execute_async_script(STORED)
        if found and found[0] == "error":
            self.fail(f"the storage cannot be read: {found[1]}")
        return {name: base64.b64decode(b) for name, b in found}

    def mark_messages(self):
        """Marks the messages shown so far; new_error() then finds only later ones."""
        self.js("document.querySelectorAll('#messages p').forEach((p) => (p.dataset.old = 1));")

    def new_errors(self):
        return self.js(
            "return [...document.querySelectorAll('#messages p.error:not([data-old])')]"
            ".map((p) => p.innerText);"
        )

    def download(self, button):
        """Clicks a Download button; the bytes of the file the browser saved."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        button.click()

        names = harness.wait_for(
            lambda: harness.saved_downloads(self.downloads), 10, "the download"
        )
        self.assertEqual(len(names), 1, f"downloads: {names}")
        with open(os.path.join(self.downloads, names[0]), "rb") as f:
            return names[0], f.read()

    def assertInkexports(self, data, page, pen, args):
        """The export `data`, made in the page and kept at `page` (its ending the format), is
        what inkexport makes of `pen` with `args`: a GIF byte for byte, a video that decodes
        whole with inkexport's frames, times, length and size."""
        native = os.path.join(self.work, "native" + os.path.splitext(page)[1])
        with open(page, "wb") as f:
            f.write(data)
        inkexport = os.path.join(os.environ["INK_BUILD_DIR"], "bin", "inkexport")
        subprocess.run([inkexport, *args, pen, native], check=True, capture_output=True)
        if page.endswith(".gif"):
            with open(native, "rb") as f:
                self.assertTrue(data == f.read(), "the GIF differs from inkexport's")
            return
        self.assertEqual(video_test.decoding_errors(page), "")
        video_test.assert_inkexports_frames(self, page, native)

    def record(self, name, path):
        """Makes a recording through the menu; its pen-down path is `path` (or none)."""
        self.ask_name(MAKE, name)
        self.wait_screen(lambda: self.px(160, 210) == DARK_GREY, "the countdown")
        self.shot("countdown")
        # The countdown lasts five to six seconds; sampling shows its status line.
        self.wait_screen(self.recording, "the recording to begin", 10)
        if path:
            self.drag(path)
        self.shot("drawn")
        self.type_on_screen("q")
        self.wait_screen(self.at_menu, "the menu after the recording")


class MakerRecordingTest(MakerTest):
    def test_make_download_view_reload_delete(self):
        self.open_maker()
        self.shot("menu")
        self.assertEqual(self.listed(), [])
        self.record("drag.pen", DRAG_PATH)

        # Kept in the browser and listed.
        harness.wait_for(lambda: "drag.pen" in self.listed(), 5, "drag.pen in the list")
        item = self.driver.find_element("css selector", '#recordings li[data-name="drag.pen"]')
        saved_as, data = self.download(item.find_element("css selector", "button.download"))
        self.assertEqual(saved_as, "drag.pen")
        pen = os.path.join(self.work, "drag.pen")
        with open(pen, "wb") as f:
            f.write(data)
        self.assertEqual(self.stored(), {"drag.pen": data})
        self.check_follows_drag(data)

        # Its GIF, made in the page from the list: inkexport's bytes, named after it.
        gif_as, gif = self.download(item.find_element("css selector", "button.gif-download"))
        self.assertEqual(gif_as, "drag.gif")
        native = os.path.join(self.work, "drag.gif")
        inkexport = os.path.join(os.environ["INK_BUILD_DIR"], "bin", "inkexport")
        subprocess.run([inkexport, pen, native], check=True, capture_output=True)
        with open(native, "rb") as f:
            self.assertTrue(gif == f.read(), "the list's GIF differs from inkexport's")
        # Its MP4 from the list: inkexport's frames at inkexport's times, named after it.
        mp4_as, mp4 = self.download(item.find_element("css selector", "button.mp4-download"))
        self.assertEqual(mp4_as, "drag.mp4")
        page_mp4, native_mp4 = (os.path.join(self.work, n) for n in ("page.mp4", "drag.mp4"))
        with open(page_mp4, "wb") as f:
            f.write(mp4)
        subprocess.run([inkexport, pen, native_mp4], check=True, capture_output=True)
        video_test.assert_inkexports_frames(self, page_mp4, native_mp4)

        # Viewed from the menu by its name: the replay draws, ends on its finished picture,
        # which is the native one, and the menu comes back.
        self.js(WATCH_REPLAY)
        self.ask_name(VIEW, "drag.pen")
        self.wait_screen(self.replaying, "the replay")
        time.sleep(1)
        self.shot("replay")
        self.wait_screen(self.at_menu, "the menu after the replay", 30)
        self.assertGreater(self.js("return window.__replay.count;"), 10, "frames of the replay")
        first, last = self.page_rgb("window.__replay.first"), self.page_rgb("window.__replay.last")
        self.assertNotEqual(first, last, "the replay did not draw")
        _, samples = self.parse_pen(data)
        self.assertPictureEqual(
            last, harness.penframe(pen, len(samples), self.work), "replay-finished"
        )

        # A reload keeps it, byte for byte.
        self.driver.refresh()
        self.open_maker()
        harness.wait_for(lambda: self.listed() == ["drag.pen"], 5, "drag.pen after a reload")
        item = self.driver.find_element("css selector", '#recordings li[data-name="drag.pen"]')
        self.assertEqual(
            self.download(item.find_element("css selector", "button.download"))[1], data
        )

        # Delete removes it, also after the next reload.
        item.find_element("css selector", "button.delete").click()
        harness.wait_for(lambda: self.listed() == [], 5, "drag.pen to go")
        self.assertEqual(self.stored(), {})
        self.driver.refresh()
        self.open_maker()
        self.assertEqual(self.listed(), [])
        self.assertEqual(self.stored(), {})
        self.assertNoPageErrors()

    # A drawing leaves as it is shared: 15 s, upright, its finished picture first.
    STORY = ["--length", "15", "--stretch", "--result-first", "1", "--frame", "9:16"]

    def test_a_drawing_leaves_as_15_s_upright_exports_that_play_again(self):
        """Its GIF, MP4 and WebM made in the page are inkexport's for the same options, and
        each put back through the picker is the drawing again, which plays to its picture."""
        self.open_maker()
        self.record("story.pen", DRAG_PATH[:3])
        harness.wait_for(lambda: "story.pen" in self.listed(), 5, "story.pen in the list")
        data = self.stored()["story.pen"]
        pen = os.path.join(self.work, "story.pen")
        with open(pen, "wb") as f:
            f.write(data)
        _, samples = self.parse_pen(data)
        finished = harness.penframe(pen, len(samples), self.work)

        self.row("story.pen").find_element("css selector", "details.export-settings").click()
        field = lambda name: harness.wait_for(  # noqa: E731
            lambda: self.row("story.pen").find_elements("css selector", f"[name={name}]"),
            30,
            f"the setting {name}",
        )[0]
        field("length").send_keys("15")
        field("stretch").click()
        field("resultFirst").send_keys("1")
        self.js("arguments[0].focus();", field("frame"))
        ActionChains(self.driver).send_keys(Keys.DOWN, Keys.DOWN).perform()
        self.assertEqual(field("frame").get_attribute("value"), "9:16")

        for kind in ("gif", "mp4", "webm"):
            with self.subTest(kind=kind):
                button = self.row("story.pen").find_element(
                    "css selector", f"button.{kind}-download"
                )
                saved_as, exported = self.download(button)
                self.assertEqual(saved_as, f"story.{kind}")
                # Renamed, so that it is listed beside the drawing rather than over it.
                page = os.path.join(self.work, f"{kind}.{kind}")
                self.assertInkexports(exported, page, pen, self.STORY)
                if kind != "gif":
                    # The finished picture's second, the drawing's 15 and inkexport's hold.
                    self.assertAlmostEqual(
                        video_test.length(page), 1 + 15 + self.default_hold(), delta=0.011
                    )
                    size = video_test.probe(page, "stream=width,height")["streams"][0]
                    self.assertEqual(size["width"] * 16, size["height"] * 9, size)
        # Each put back, listed beside the drawing.
        for kind in ("gif", "mp4", "webm"):
            with self.subTest(kind=kind):
                self.mark_messages()
                self.driver.find_element("id", "picker").send_keys(
                    os.path.join(self.work, f"{kind}.{kind}")
                )
                harness.wait_for(lambda: f"{kind}.pen" in self.listed(), 10, f"{kind}.pen added")
                self.assertEqual(self.stored()[f"{kind}.pen"], data)
                self.assertEqual(self.new_errors(), [])
        # Played from the list (one stands for all three: their bytes are the drawing's), it
        # ends on the drawing's finished picture.
        self.row("mp4.pen").find_element("css selector", "button.play").click()
        player = harness.wait_for(
            lambda: self.driver.find_elements("css selector", "#list-player .ink-player"),
            10,
            "the list's player",
        )[0]
        harness.wait_for(
            lambda: self.js("return arguments[0].dataset.state;", player) == "ended",
            60,
            "the replay of mp4.pen to end",
        )
        self.assertEqual(
            self.driver.find_element("css selector", "#list-player h3").text, "Playing mp4.pen"
        )
        canvas = player.find_element("css selector", "canvas.ink-canvas")
        self.assertPictureEqual(self.canvas_rgb(canvas), finished, "mp4-played")

        # Gone again, for the test after this one.
        for name in self.listed():
            self.row(name).find_element("css selector", "button.delete").click()
            harness.wait_for(lambda: name not in self.listed(), 5, f"{name} to go")
        self.assertNoPageErrors()

    def default_hold(self):
        """inkexport's --hold when it is not given, in seconds, from its table in the page."""
        return float(
            self.driver.execute_async_script(
                """
                const done = arguments[arguments.length - 1];
                import(new URL("gif-export.js", document.baseURI).href)
                  .then((m) => m.exportOptionTable())
                  .then((table) => done(table.find((o) => o.page === "hold").default));
                """
            )
        )

    def check_follows_drag(self, data):
        name, samples = self.parse_pen(data)
        self.assertEqual(name, "drag.pen")
        self.assertTrue(all(flag in (0, 1) for _, _, flag in samples), "flags other than 0, 1")
        down = [(x, y) for x, y, flag in samples if flag == 1]
        self.assertGreater(len(down), 30, "too few pen-down samples")
        # Before the button went down the pen rested at the start of the drag.
        first_down = next(i for i, s in enumerate(samples) if s[2] == 1)
        self.assertGreater(first_down, 0, "no pen-up sample before the drag")
        self.assertLessEqual(math.dist(samples[first_down - 1][:2], DRAG_PATH[0]), 2)
        # Every pen-down sample lies on the path, in the order of the drag...
        reached = 0.0
        for p in down:
            off, where = along_path(p, DRAG_PATH)
            self.assertLessEqual(off, 2.5, f"pen-down sample {p} is off the drag")
            self.assertGreaterEqual(where, reached - 3, f"pen-down sample {p} goes back")
            reached = max(reached, where)
        # ...and the samples cover the whole path, corners included.
        for q in points_along(DRAG_PATH, 20):
            nearest = min(math.dist(q, p) for p in down)
            self.assertLessEqual(nearest, 12, f"the drag's point {q} has no sample near it")
        for corner in DRAG_PATH:
            self.assertLessEqual(min(math.dist(corner, p) for p in down), 3, f"corner {corner}")


class MakerEndTest(MakerTest):
    def test_the_end_is_said_and_the_maker_starts_again(self):
        self.open_maker()
        restart = self.driver.find_element("id", "restart")
        self.assertFalse(restart.is_displayed())
        self.click_at(*QUIT)
        harness.wait_for(
            lambda: "ended" in self.driver.find_element("id", "status").text,
            10,
            "the page to say the program ended",
        )
        self.assertTrue(restart.is_displayed())
        self.shot("ended")
        restart.click()
        harness.wait_for(
            lambda: "running" in self.driver.find_element("id", "status").text,
            20,
            "inkcraft to start again",
        )
        self.wait_screen(self.at_menu, "the menu of the new run")
        self.assertFalse(restart.is_displayed())
        self.assertNoPageErrors()


# Whether the page asked the browser to ask before it went (a cancelled beforeunload), kept
# where the next page reads it: the driver itself answers the browser's question.
WATCH_LEAVING = """
localStorage.removeItem('asked');
window.__watching = true;
window.addEventListener('beforeunload', (e) => localStorage.setItem('asked', e.defaultPrevented));
"""


class MakerLeaveTest(MakerTest):
    """A drawing under way is not lost without a word: the browser asks before the page goes."""

    def asked_leaving(self, leave):
        """Whether the page asked before `leave()` took it away."""
        self.js(WATCH_LEAVING)
        leave()
        harness.wait_for(lambda: self.js("return !window.__watching;"), 10, "the page to go")
        return self.js("return localStorage.getItem('asked');")

    def start_drawing(self):
        self.open_maker()
        self.ask_name(MAKE, "leave.pen")
        self.wait_screen(self.recording, "the recording to begin", 12)
        self.drag([(200, 200), (260, 230)])

    def test_leaving_while_recording_is_asked_and_a_saved_one_goes(self):
        link = lambda: self.driver.find_element("link text", "Player").click()  # noqa: E731
        for how, leave in (("the header's link", link), ("a reload", self.driver.refresh)):
            with self.subTest(how=how):
                self.start_drawing()
                self.assertEqual(self.asked_leaving(leave), "true")
        # Saved, nothing is lost: the page goes without a question.
        self.start_drawing()
        self.type_on_screen("q")
        self.wait_screen(self.at_menu, "the menu after the recording")
        harness.wait_for(lambda: "leave.pen" in self.stored(), 5, "the recording to be kept")
        self.assertEqual(self.asked_leaving(link), "false")
        self.assertNoPageErrors()


class MakerSaveFailureTest(MakerTest):
    def test_a_failed_save_and_a_discarded_drawing_are_said_in_the_page(self):
        self.open_maker()
        self.mark_messages()
        # A name the view's list would not show: refused, and another asked for.
        self.ask_name(MAKE, "a.b.pen")
        self.wait_screen(self.recording, "the recording to begin", 12)
        self.drag([(200, 200), (260, 230)])
        self.type_on_screen("q")
        said = harness.wait_for(self.new_errors, 10, "the failed save to be said")
        self.assertIn("could not save the recording as a.b.pen", said[0])
        self.assertIn("type another name", said[0])
        self.mark_messages()
        self.type_on_screen(Keys.ENTER)  # no name: the drawing is discarded
        said = harness.wait_for(self.new_errors, 10, "the discarded drawing to be said")
        self.assertIn("the drawing is discarded", said[0])
        self.wait_screen(self.at_menu, "the menu after the drawing was discarded")
        self.shot("discarded")
        self.assertEqual(self.stored(), {})
        self.assertNoPageErrors()


class MakerTouchTest(MakerTest):
    def test_a_finger_draws_as_the_left_button(self):
        self.open_maker()
        path = [(150, 300), (350, 300), (350, 400)]
        self.ask_name(MAKE, "touch.pen")
        self.wait_screen(self.recording, "the recording to begin", 12)
        finger = PointerInput(interaction.POINTER_TOUCH, "finger")
        actions = ActionBuilder(self.driver, mouse=finger, duration=15)
        points = points_along(path, 6)
        actions.pointer_action.move_to_location(*self.viewport_point(*points[0]))
        actions.pointer_action.pointer_down()
        actions.pointer_action.pause(0.1)
        for p in points[1:]:
            actions.pointer_action.move_to_location(*self.viewport_point(*p))
        actions.pointer_action.pause(0.2)
        actions.pointer_action.pointer_up()
        actions.pointer_action.pause(0.3)
        actions.perform()
        self.shot("touched")
        self.type_on_screen("q")
        self.wait_screen(self.at_menu, "the menu after the recording")
        harness.wait_for(lambda: "touch.pen" in self.stored(), 5, "the recording to be kept")
        name, samples = self.parse_pen(self.stored()["touch.pen"])
        down = [(x, y) for x, y, flag in samples if flag == 1]
        self.assertGreater(len(down), 20, "the finger drew too little")
        for p in down:
            self.assertLessEqual(
                along_path(p, path)[0], 2.5, f"pen-down sample {p} is off the stroke"
            )
        for corner in path:
            self.assertLessEqual(min(math.dist(corner, p) for p in down), 3, f"corner {corner}")
        # Lifted, the finger leaves the pen up.
        self.assertEqual(samples[-1][2], 0)
        self.assertNoPageErrors()


class MakerPhoneTest(MakerTest):
    """A phone's screen, 390 x 844 with a touch screen and no keyboard or mouse: a recording
    made, cleared, saved and viewed with taps and the page's text field alone."""

    def setUp(self):
        super().setUp()
        self.emulate(390, 844)

    def tap_screen(self, x, y):
        self.finger([self.viewport_point(x, y)])

    def tap(self, element_id):
        """A tap on the page's control: shown, in the window, and hit where it is."""
        element = self.driver.find_element("id", element_id)
        harness.wait_for(element.is_displayed, 10, f"#{element_id} to show")
        r = self.js(
            "const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.right,"
            " r.bottom, innerHeight];",
            element,
        )
        self.assertLessEqual(r[3], r[4], f"#{element_id} is below the fold")
        self.finger([(round((r[0] + r[2]) / 2), round((r[1] + r[3]) / 2))])

    def type_in_field(self, text):
        self.tap("type-field")
        self.driver.find_element("id", "type-field").send_keys(text)

    def test_make_clear_save_and_view_by_taps(self):
        self.open_maker()
        self.assertTrue(self.js("return matchMedia('(pointer: coarse)').matches;"))
        self.assertEqual(self.js("return innerWidth;"), 390)
        # The whole screen is in the window, scaled to its width.
        r = self.js("return arguments[0].getBoundingClientRect().toJSON();", self.canvas())
        self.assertLessEqual(r["bottom"], 844)
        self.assertAlmostEqual(r["width"] / r["height"], 4 / 3, places=2)
        # Not recording: no "q" and no clear to press.
        self.assertFalse(self.driver.find_element("id", "end-save").is_displayed())
        self.assertFalse(self.driver.find_element("id", "clear").is_displayed())
        self.shot("menu")

        self.tap_screen(*MAKE)
        self.wait_screen(self.at_prompt, "the name prompt")
        # A mistake put right with the phone's backspace, then Enter from the field's button.
        self.type_in_field("phonx")
        self.driver.find_element("id", "type-field").send_keys(Keys.BACKSPACE, "e.pen")
        time.sleep(0.3)
        self.shot("typed")
        self.tap("type-enter")
        self.wait_screen(self.recording, "the recording to begin", 12)
        self.shot("recording")
        path = [(150, 300), (350, 300), (350, 400)]
        self.finger([self.viewport_point(*p) for p in points_along(path, 6)])
        self.tap("clear")
        time.sleep(0.3)
        second = [(100, 100), (200, 150)]
        self.finger([self.viewport_point(*p) for p in points_along(second, 6)])
        self.shot("drawn")
        self.tap("end-save")
        self.wait_screen(self.at_menu, "the menu after the recording")
        harness.wait_for(lambda: "phone.pen" in self.stored(), 5, "the recording to be kept")
        harness.wait_for(
            lambda: not self.driver.find_element("id", "end-save").is_displayed(),
            5,
            "the recording's buttons to go",
        )
        name, samples = self.parse_pen(self.stored()["phone.pen"])
        down = [(x, y) for x, y, flag in samples if flag == 1]
        # The clear is a pen-down sample at the corner, between the two strokes.
        self.assertIn((0, 0), down, "the clear was not recorded")
        cleared = down.index((0, 0))
        self.assertTrue(all(along_path(p, path)[0] <= 2.5 for p in down[:cleared]))
        after = [p for p in down[cleared:] if p != (0, 0)]
        self.assertGreater(len(after), 5, "the second stroke is missing")
        self.assertTrue(all(along_path(p, second)[0] <= 2.5 for p in after))

        # Viewed by its name, typed in the field, Enter from the phone's keyboard.
        self.tap_screen(*VIEW)
        self.wait_screen(self.at_prompt, "the view prompt")
        self.type_in_field("phone.pen" + Keys.ENTER)
        self.wait_screen(self.replaying, "the replay of phone.pen")
        self.shot("replay")
        self.wait_screen(self.at_menu, "the menu after the replay", 30)
        self.assertNoPageErrors()


class MakerUploadTest(MakerTest):
    def test_hostile_uploads_change_nothing(self):
        self.open_maker()
        with open(HELLO, "rb") as f:
            hello = f.read()
        # A good one first, through the picker: kept, listed, and viewed from the menu.
        good = os.path.join(self.work, "hello.pen")
        with open(good, "wb") as f:
            f.write(hello)
        self.driver.find_element("id", "picker").send_keys(good)
        harness.wait_for(lambda: self.listed() == ["hello.pen"], 5, "hello.pen to be added")
        self.assertEqual(self.stored(), {"hello.pen": hello})
        # The list counts the samples the bytes hold, as the programs' reader does.
        size = self.js(
            "return document.querySelector('#recordings li[data-name] .size').textContent;"
        )
        samples = len(harness.pendump(HELLO)[1])
        seconds = samples / self.module_answer("f.retraceHz")
        self.assertEqual(size, f"{samples} samples · {seconds:.1f} s")
        self.ask_name(VIEW, "hello.pen")
        self.wait_screen(self.replaying, "the replay of hello.pen")
        self.type_on_screen("q")
        self.wait_screen(self.at_menu, "the menu after q")

        layout = self.layout()
        cases = [
            # (file name, bytes, how it comes, words of the message)
            ("tiny.pen", b"PEN", "picker", ["not a pen recording", f"{layout.header_bytes}-byte"]),
            ("../evil.pen", hello, "drop", ["name"]),
            ("/tmp/abs.pen", hello, "drop", ["name"]),
            ("sub/dir.pen", hello, "drop", ["name"]),
            ("..", hello, "drop", ["name"]),
            ("muchtoolong.pen", hello, "drop", ["name"]),
            (
                "hello.pen",
                hello[: layout.header_bytes - 13],
                "drop",
                [f"{layout.header_bytes}-byte"],
            ),  # would replace the good one
        ]
        before = self.stored()
        for name, data, how, words in cases:
            with self.subTest(name=name, how=how):
                self.mark_messages()
                if how == "picker":
                    path = os.path.join(self.work, name)
                    with open(path, "wb") as f:
                        f.write(data)
                    self.driver.find_element("id", "picker").send_keys(path)
                else:
                    self.drop(name, data)
                said = harness.wait_for(self.new_errors, 5, "the message")
                self.assertEqual(len(said), 1, said)
                message = said[0]
                self.assertIn(name, message)
                self.assertIn("was not added", message)
                for word in words:
                    self.assertIn(word, message)
                self.assertEqual(self.stored(), before, "the storage changed")
                self.assertEqual(self.listed(), ["hello.pen"])
        self.shot("hostile")
        self.assertNoPageErrors()

    def test_odd_uploads_are_taken_with_a_notice(self):
        self.open_maker()
        with open(HELLO, "rb") as f:
            hello = f.read()
        rng = random.Random(53)
        layout = self.layout()
        most = self.module_answer("f.recording.samplesMax")
        cases = [
            # (file name, bytes, words of the notice; none: nothing odd to say)
            ("cut.pen", hello[: layout.cut(50, 5)], ["holds only 50 of"]),
            ("huge.pen", layout.with_count(hello, 0xFFFFFFFF), [f"{most:,}"]),
            ("noise.pen", bytes(rng.randrange(256) for _ in range(2000)), ["not a pen recording"]),
            ("tail.pen", hello + b"tail", ["bytes follow its last sample"]),
            ("empty.pen", layout.with_count(hello[: layout.header_bytes], 0), None),
        ]
        # A recording listed first, with a choice made in its row, which stays there while the
        # files below are added and the list is shown again.
        good = os.path.join(self.work, "hello.pen")
        with open(good, "wb") as f:
            f.write(hello)
        self.driver.find_element("id", "picker").send_keys(good)
        harness.wait_for(lambda: "hello.pen" in self.listed(), 5, "hello.pen to be added")
        settings = '#recordings li[data-name="hello.pen"] details.export-settings'
        harness.wait_for(
            lambda: self.driver.find_element("css selector", f"{settings} summary").click() or 1,
            5,
            "the row's settings to open",
        )
        length = harness.wait_for(
            lambda: self.driver.find_elements("css selector", f'{settings} input[name="length"]'),
            30,  # inkexport's module started for its option table, by a loaded machine too
            "the export settings' fields",
        )[0]
        length.send_keys("15")
        self.driver.find_element("css selector", f"{settings} summary").click()
        self.js("window.scrollTo(0, 0);")  # the screen in view again, for the menu below
        first = self.listed()
        added = []
        for name, data, words in cases:
            with self.subTest(name=name):
                self.mark_messages()
                path = os.path.join(self.work, name)
                with open(path, "wb") as f:
                    f.write(data)
                self.driver.find_element("id", "picker").send_keys(path)
                added.append(name)
                harness.wait_for(
                    lambda: self.listed() == sorted(first + added), 5, f"{name} to be added"
                )
                self.assertEqual(self.stored().get(name), data)
                self.assertEqual(self.new_errors(), [])
                said = self.js(
                    "return [...document.querySelectorAll('#messages p:not([data-old])')]"
                    ".map((p) => p.innerText);"
                )
                notices = [m for m in said if "added" not in m]
                if words is None:
                    self.assertEqual(notices, [])
                    continue
                self.assertEqual(len(notices), 1, said)
                self.assertTrue(notices[0].startswith(name + " "), notices[0])
                for word in words:
                    self.assertIn(word, notices[0])
        self.assertEqual(
            self.js(f"return document.querySelector('{settings} input[name=\"length\"]').value;"),
            "15",
            "the row's settings were lost when the list was shown again",
        )
        # The maker replays one as inkshow would.
        self.ask_name(VIEW, "huge.pen")
        self.wait_screen(self.replaying, "the replay of huge.pen")
        # The maker says it as the native one does, under its own name.
        said = harness.wait_for(self.new_errors, 5, "the maker's line")
        self.assertTrue(said[0].startswith("inkcraft: huge.pen is an odd pen recording"), said)
        self.shot("odd-upload")
        self.type_on_screen("q")
        self.wait_screen(self.at_menu, "the menu after q")
        self.assertNoPageErrors()

    def test_an_export_dropped_is_its_recording_again(self):
        self.open_maker()
        with open(HELLO, "rb") as f:
            hello = f.read()
        inkexport = os.path.join(os.environ["INK_BUILD_DIR"], "bin", "inkexport")
        exports = {}
        for name, args in (("drawn.gif", []), ("plain.gif", ["--no-recording"])):
            out = os.path.join(self.work, name)
            subprocess.run([inkexport, *args, "--hold", "0", HELLO, out], check=True)
            with open(out, "rb") as f:
                exports[name] = f.read()
        # An export carries its recording, byte for byte: kept under the export's name as a .pen.
        self.mark_messages()
        self.drop("drawn.gif", exports["drawn.gif"])
        harness.wait_for(lambda: self.listed() == ["drawn.pen"], 5, "drawn.pen to be added")
        self.assertEqual(self.stored(), {"drawn.pen": hello})
        self.assertEqual(self.new_errors(), [])
        # One that carries none is refused in one line, as the programs refuse it.
        self.drop("plain.gif", exports["plain.gif"])
        said = harness.wait_for(self.new_errors, 5, "the message")
        self.assertEqual(said, ["plain.gif was not added: is a GIF that carries no recording."])
        self.assertEqual(self.stored(), {"drawn.pen": hello})
        # Gone again, for the tests after this one.
        self.driver.find_element(
            "css selector", '#recordings li[data-name="drawn.pen"] button.delete'
        ).click()
        harness.wait_for(lambda: self.listed() == [], 5, "drawn.pen to go")
        self.assertNoPageErrors()

    def drop(self, name, data):
        """A file dropped on the page, with the name it carries."""
        self.js(
            """
            const [name, b64] = arguments;
            const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], name));
            for (const type of ['dragover', 'drop']) {
              const init = { dataTransfer: transfer, bubbles: true, cancelable: true };
              document.body.dispatchEvent(new DragEvent(type, init));
            }
            """,
            name,
            base64.b64encode(data).decode(),
        )

    def test_names_that_differ_only_in_case_are_one_recording(self):
        self.open_maker()
        with open(HELLO, "rb") as f:
            hello = f.read()
        layout = self.layout()
        shorter = hello[: layout.cut(10)]
        shorter = layout.with_count(shorter, 10)
        # What earlier tests kept stays as it is.
        others = {n: b for n, b in self.stored().items() if n.lower() != "case.pen"}
        cases = lambda: [n for n in self.listed() if n.lower() == "case.pen"]  # noqa: E731
        self.drop("Case.pen", hello)
        harness.wait_for(lambda: cases() == ["Case.pen"], 5, "Case.pen to be added")
        # The second replaces the first, as the maker's save over a name in another case does.
        self.mark_messages()
        self.drop("case.pen", shorter)
        harness.wait_for(lambda: self.stored().get("Case.pen") == shorter, 5, "the replacement")
        self.assertEqual(self.stored(), {**others, "Case.pen": shorter})
        self.assertEqual(cases(), ["Case.pen"])
        said = self.js("return document.querySelector('#messages p').innerText;")
        self.assertIn("case.pen added as Case.pen", said)
        self.assertIn("replaced the one before", said)
        self.assertEqual(self.new_errors(), [])
        # The program lists it once, and opens it by the name in any case.
        self.ask_name(VIEW, "CASE.PEN")
        self.wait_screen(self.replaying, "the replay of CASE.PEN")
        self.wait_screen(self.at_menu, "the menu after the replay", 20)
        self.shot("case")

        # Two that differ only in case, kept before the rule: a third is not put among them.
        problem = self.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            import(new URL('storage.js', document.baseURI).href)
              .then((m) => m.putRecording('CASE.pen', new Uint8Array(arguments[0])))
              .then(() => done(null), (e) => done(String(e)));
            """,
            list(hello),
        )
        self.assertIsNone(problem)
        before = self.stored()
        self.assertEqual(set(before) - set(others), {"Case.pen", "CASE.pen"})
        self.mark_messages()
        self.drop("case.PEN", hello)
        said = harness.wait_for(self.new_errors, 5, "the refusal")
        self.assertEqual(len(said), 1, said)
        self.assertIn("case.PEN was not added", said[0])
        self.assertIn("other cases", said[0])
        self.assertEqual(self.stored(), before)
        self.assertNoPageErrors()

    @harness.chromium_only("a request is refused through Chromium's debugger")
    def test_a_file_added_without_inkcraft_is_said_not_added(self):
        # inkcraft's module cannot be had (offline, a server without it): the maker says so,
        # and a file added then is said not to be, with no rejection left unhandled.
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/inkcraft.wasm"]})
        self.addCleanup(self.driver.execute_cdp_cmd, "Network.setBlockedURLs", {"urls": []})
        self.open("index.html")
        harness.wait_for(
            lambda: "cannot start" in self.driver.find_element("id", "status").text,
            20,
            "the maker to say inkcraft cannot start",
        )
        path = os.path.join(self.work, "alone.pen")
        shutil.copy(HELLO, path)
        self.driver.find_element("id", "picker").send_keys(path)
        said = harness.wait_for(
            lambda: self.js(
                "return [...document.querySelectorAll('#messages p.error')]"
                ".map((p) => p.textContent).find((t) => t.includes('cannot be added'));"
            ),
            10,
            "the file to be said not added",
        )
        self.assertTrue(said.startswith("The files cannot be added: "), said)
        self.assertNotIn("alone.pen", self.stored())
        self.assertNoPageErrors(allowed=("inkcraft.wasm",))


class MakerStorageFailureTest(MakerTest):
    def test_a_recording_the_storage_refuses_is_offered_for_download(self):
        self.open_maker()
        self.js(
            "IDBObjectStore.prototype.put = function () {"
            "  throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };"
        )
        self.record("full.pen", [(200, 200), (260, 230)])
        message = harness.wait_for(
            lambda: [
                p
                for p in self.driver.find_elements("css selector", "#messages p.error")
                if "full.pen" in p.text
            ],
            5,
            "the page to say the recording was not kept",
        )[0]
        self.shot("refused")
        self.assertIn("could not be kept", message.text)
        self.assertIn("full", message.text.split("(")[1])
        self.assertEqual(self.listed(), [])
        self.assertEqual(self.stored(), {})
        saved_as, data = self.download(message.find_element("css selector", "button"))
        self.assertEqual(saved_as, "full.pen")
        name, samples = self.parse_pen(data)
        self.assertEqual(name, "full.pen")
        self.assertTrue(any(flag == 1 for _, _, flag in samples), "the drag is not in it")
        self.assertNoPageErrors()


# Every record the storage holds: [name, saved or null].
SAVED = """
const done = arguments[arguments.length - 1];
const r = indexedDB.open('inkcraft');
r.onsuccess = () => {
  const all = r.result.transaction('recordings').objectStore('recordings').getAll();
  all.onsuccess = () => done(all.result.map((x) => [x.name, x.saved ?? null]));
};
"""

# Puts a record as the page kept them before it kept the time it was saved.
PUT_UNTIMED = """
const [name, b64] = arguments;
const done = arguments[arguments.length - 1];
const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
const r = indexedDB.open('inkcraft');
r.onsuccess = () => {
  const t = r.result.transaction('recordings', 'readwrite');
  t.objectStore('recordings').put({ name, bytes });
  t.oncomplete = () => done(true);
};
"""


class MakerListTest(MakerTest):
    def add(self, path):
        self.mark_messages()
        self.driver.find_element("id", "picker").send_keys(path)

    def saved(self):
        return dict(self.driver.execute_async_script(SAVED))

    def undo_buttons(self):
        return self.driver.find_elements("css selector", "#messages button.undo")

    def test_rows_play_tell_length_and_date_and_undo(self):
        self.open_maker()
        with open(HELLO, "rb") as f:
            hello = f.read()
        samples = len(harness.pendump(HELLO)[1])
        rate = self.module_answer("f.retraceHz")
        # A record kept before the page kept its time, and hello.pen added now.
        self.driver.execute_async_script(PUT_UNTIMED, "old.pen", base64.b64encode(hello).decode())
        began = time.time() * 1000
        self.add(HELLO)
        harness.wait_for(lambda: self.listed() == ["hello.pen", "old.pen"], 5, "hello.pen added")
        ended = time.time() * 1000
        saved = self.saved()
        self.assertIsNone(saved["old.pen"])
        self.assertTrue(began <= saved["hello.pen"] <= ended, saved)

        # Its length in samples and seconds, and the date it was saved; none for the old one.
        self.assertEqual(
            self.row("hello.pen").find_element("css selector", ".size").text,
            f"{samples} samples · {samples / rate:.1f} s",
        )
        when = self.row("hello.pen").find_element("css selector", "time.saved")
        self.assertEqual(
            when.get_attribute("datetime"),
            self.js("return new Date(arguments[0]).toISOString();", saved["hello.pen"]),
        )
        self.assertNotEqual(when.text, "")
        self.assertEqual(self.row("old.pen").find_element("css selector", "time.saved").text, "")
        self.shot("list")

        # Play opens it in a player under the list, which plays it to its finished picture.
        self.row("hello.pen").find_element("css selector", "button.play").click()
        box = "#list-player .ink-player"
        harness.wait_for(
            lambda: self.js(f"return document.querySelector('{box}')?.dataset.state;") == "playing",
            10,
            "the list's player to play",
        )
        self.assertEqual(
            self.driver.find_element("css selector", "#list-player h3").text, "Playing hello.pen"
        )
        time.sleep(1)
        self.shot("playing")
        harness.wait_for(
            lambda: self.js(f"return document.querySelector('{box}').dataset.state;") == "ended",
            90,  # its 20 s, on a machine as loaded as a CI's of 2 cores
            "the list's player to end",
        )
        canvas = self.driver.find_element("css selector", f"{box} canvas.ink-canvas")
        self.assertPictureEqual(
            self.canvas_rgb(canvas), harness.penframe(HELLO, samples, self.work), "list-played"
        )

        # Delete, then Undo: it is back, bytes and date.
        self.row("old.pen").find_element("css selector", "button.delete").click()
        harness.wait_for(lambda: self.listed() == ["hello.pen"], 5, "old.pen deleted")
        self.shot("deleted")
        self.undo_buttons()[0].click()
        harness.wait_for(lambda: self.listed() == ["hello.pen", "old.pen"], 5, "old.pen back")
        self.assertEqual(self.stored()["old.pen"], hello)
        self.assertIsNone(self.saved()["old.pen"])
        self.assertEqual(self.undo_buttons(), [], "an Undo after it was used")

        # A file that replaces one of its name: Undo puts the one before back.
        cut = os.path.join(self.work, "hello.pen")
        other = hello[: self.layout().cut(50, 0)]
        with open(cut, "wb") as f:
            f.write(other)
        self.add(cut)
        harness.wait_for(lambda: self.stored()["hello.pen"] == other, 5, "hello.pen replaced")
        harness.wait_for(lambda: len(self.undo_buttons()) == 1, 5, "the Undo of the replace")
        # The next change is one the Undo before it no longer reaches.
        self.row("old.pen").find_element("css selector", "button.delete").click()
        harness.wait_for(lambda: self.listed() == ["hello.pen"], 5, "old.pen deleted again")
        self.assertEqual(len(self.undo_buttons()), 1, "two Undos at once")
        self.undo_buttons()[0].click()
        harness.wait_for(lambda: "old.pen" in self.listed(), 5, "old.pen back again")
        self.assertEqual(self.stored(), {"hello.pen": other, "old.pen": hello})
        # A replace undone, this time.
        self.add(HELLO)
        harness.wait_for(lambda: self.stored()["hello.pen"] == hello, 5, "hello.pen again")
        self.undo_buttons()[0].click()
        harness.wait_for(lambda: self.stored()["hello.pen"] == other, 5, "the replace undone")
        self.shot("undone")
        self.assertNoPageErrors()

    # The export settings of a row, chosen with the keyboard alone, apply to its GIF, MP4 and
    # WebM: inkexport's own for the same options.
    ARGS = ["--length", "2", "--result-first", "0.5", "--frame", "9:16"]

    def focused(self):
        return self.js("return document.activeElement.name || document.activeElement.tagName;")

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def test_settings_by_keyboard_make_inkexports_exports(self):
        self.open_maker()
        self.add(HELLO)
        harness.wait_for(lambda: "hello.pen" in self.listed(), 5, "hello.pen added")
        # The list is drawn again as the recording settles in: each look takes its row anew.
        harness.wait_for(
            lambda: self.js(
                "return document.querySelector('details.export-settings summary')"
                "?.getAttribute('aria-label');"
            )
            == "Export settings of hello.pen",
            10,
            "the row's settings",
        )
        self.js("document.querySelector('details.export-settings summary').focus();")
        self.keys(Keys.ENTER)
        harness.wait_for(
            lambda: self.row("hello.pen").find_elements("css selector", "input[name=length]"),
            30,
            "the settings",
        )
        # The fields, their labels and limits from inkexport's table.
        length = self.row("hello.pen").find_element("css selector", "input[name=length]")
        label = self.row("hello.pen").find_element(
            "css selector", f"label[for={length.get_attribute('id')}]"
        )
        self.assertEqual(label.text, "Length in seconds")
        self.assertEqual(
            [length.get_attribute(a) for a in ("min", "max", "placeholder")],
            ["0.1", "3600", "its own"],
        )
        frame = self.row("hello.pen").find_element("css selector", "select[name=frame]")
        self.assertEqual(
            [o.text for o in frame.find_elements("css selector", "option")],
            ["none", "1:1", "9:16", "16:9", "4:3"],
        )
        # Typed in: the length, past the stretch, the finished picture first, the frame.
        self.keys(Keys.TAB)
        self.assertEqual(self.focused(), "length")
        self.keys("2", Keys.TAB, Keys.TAB)
        self.assertEqual(self.focused(), "resultFirst")
        self.keys("0.5", Keys.TAB)
        self.assertEqual(self.focused(), "frame")
        self.keys(Keys.DOWN, Keys.DOWN)
        self.assertEqual(frame.get_attribute("value"), "9:16")

        for kind in ("gif", "mp4", "webm"):
            with self.subTest(kind=kind):
                button = self.row("hello.pen").find_element(
                    "css selector", f"button.{kind}-download"
                )
                pressed = type("Pressed", (), {"click": lambda _: button.send_keys(Keys.ENTER)})
                saved_as, data = self.download(pressed())
                self.assertEqual(saved_as, f"hello.{kind}")
                page = os.path.join(self.work, f"page.{kind}")
                self.assertInkexports(data, page, HELLO, self.ARGS)
                if kind == "gif":
                    continue
                size = video_test.probe(page, "stream=width,height")["streams"][0]
                self.assertEqual(size["width"] * 16, size["height"] * 9, size)
        self.assertEqual(self.new_errors(), [])


if __name__ == "__main__":
    unittest.main()
