"""The examples' gallery: every example runs in its page beside its source, shows the pictures
its native build shows, and takes the keyboard and the mouse.

The web host takes no input script, so the pictures compared are those an example shows with
no input: the golden pictures of text and pcxview, and for sprites and paint their first
picture from the native build under the headless host. The examples that take keys and the
mouse are then driven with the driver's own events; palette and transitions, whose pictures
follow the clock, are checked to move and to end on a key."""

import json
import math
import os
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GOLDEN = os.path.join(harness.ROOT, "tests", "golden", "examples")
EXAMPLES = os.path.join(harness.ROOT, "examples")


def native_start(example):
    """The first picture `example` shows natively with no input, as RGB bytes."""
    return native_picture(example, [])


def native_picture(example, inputs):
    """The picture `example` shows natively after the input script's lines `inputs`, 50 ms
    apart, as RGB bytes."""
    build = os.environ.get("INK_BUILD_DIR") or os.path.join(harness.ROOT, "build")
    with tempfile.TemporaryDirectory(prefix="ink-example-") as folder:
        script = os.path.join(folder, "start.script")
        with open(script, "w") as f:
            for i, line in enumerate([*inputs, "capture start.png"]):
                f.write(f"{'+50' if i else '300'} {line}\n")
            f.write("+10 key Esc\n")
        env = dict(os.environ, INK_HOST="headless", INK_SCRIPT=script)
        subprocess.run(
            [os.path.join(build, "examples", example)],
            cwd=folder,
            env=env,
            check=True,
            timeout=30,
        )
        return harness.png_rgb(os.path.join(folder, "start.png"))


class GalleryTest(harness.BrowserTest):
    window = (1366, 768)

    def open_example(self, name):
        self.open(f"examples.html?example={name}")
        harness.wait_for(lambda: f"{name} is running" in self.status(), 20, f"{name} to start")

    def status(self):
        return self.driver.find_element("id", "status").text

    def canvas(self):
        return self.driver.find_element("css selector", "#screen canvas.ink-canvas")

    def picture(self):
        return self.canvas_rgb(self.canvas())

    def wait_picture(self, want, what, timeout=10):
        """Waits for the canvas to show `want`; fails keeping both pictures."""
        try:
            harness.wait_for(lambda: self.picture() == want, timeout, what, 0.1)
        except AssertionError:
            with tempfile.TemporaryDirectory(prefix="ink-example-") as folder:
                wanted = os.path.join(folder, "wanted.png")
                harness.save_rgb(want, wanted)
                self.assertPictureEqual(self.picture(), wanted, what.replace(" ", "-"))

    def wait_ended(self, name, timeout=10):
        harness.wait_for(lambda: f"{name} has ended" in self.status(), timeout, f"{name} to end")
        self.assertIn("exit status 0", self.status())

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def focus_screen(self):
        self.canvas().click()
        self.assertEqual(self.js("return document.activeElement.tagName;"), "CANVAS")

    def viewport_point(self, x, y):
        r = self.js("return arguments[0].getBoundingClientRect().toJSON();", self.canvas())
        return (
            math.floor(r["left"] + (x + 0.5) * r["width"] / harness.WIDTH),
            math.floor(r["top"] + (y + 0.5) * r["height"] / harness.HEIGHT),
        )

    def test_every_example_is_listed_with_its_own_source(self):
        with open(os.path.join(harness.ROOT, "examples", "CMakeLists.txt")) as f:
            listed = [
                line.split("(")[1].split()[0].rstrip(")")
                for line in f
                if line.startswith("ink_add_example(")
            ]
        self.open("examples.html")
        # Its first example running before the page is left (Firefox says of a module left
        # while it starts that it was rejected).
        harness.wait_for(lambda: "is running" in self.status(), 20, "the first example")
        names = json.loads(
            self.js(
                "return JSON.stringify([...document.querySelectorAll("
                "'#examples a')].map((a) => a.textContent));"
            )
        )
        self.assertEqual(names, listed)
        for name in listed:
            with self.subTest(example=name):
                self.open_example(name)
                with open(os.path.join(EXAMPLES, f"{name}.cpp"), encoding="utf-8") as f:
                    source = f.read()
                # As text: the source's < and & are shown, not read as markup.
                shown = self.js("return document.getElementById('source').textContent;")
                self.assertEqual(shown, source)
                self.assertEqual(self.js("return document.querySelector('#source *');"), None)
                current = self.driver.find_element("css selector", "#examples a[aria-current]")
                self.assertEqual(current.text, name)
                self.assertEqual(self.driver.find_element("id", "example-name").text, name)
                self.shot(name)
                self.assertNoPageErrors()

    def test_text_and_pcxview_show_their_golden_pictures_and_end_on_a_key(self):
        for name in ("text", "pcxview"):
            with self.subTest(example=name):
                self.open_example(name)
                self.wait_picture(harness.png_rgb(os.path.join(GOLDEN, f"{name}.png")), name)
                self.focus_screen()
                self.keys("q")
                self.wait_ended(name)
                # Started again by its button, it shows the same picture.
                self.driver.find_element("id", "restart").click()
                harness.wait_for(lambda: f"{name} is running" in self.status(), 10, "again")
                self.wait_picture(harness.png_rgb(os.path.join(GOLDEN, f"{name}.png")), name)
                self.assertNoPageErrors()

    def test_sprites_walk_on_held_arrow_keys(self):
        self.open_example("sprites")
        start = native_start("sprites")
        self.wait_picture(start, "the first picture")
        self.focus_screen()
        ActionChains(self.driver).key_down(Keys.ARROW_LEFT).pause(0.4).key_up(
            Keys.ARROW_LEFT
        ).perform()
        time.sleep(0.3)
        walked = self.picture()
        self.assertNotEqual(walked, start, "the held key did not move the drop")
        self.shot("walked")
        self.keys(Keys.ESCAPE)
        self.wait_ended("sprites")
        self.assertNoPageErrors()

    def test_paint_paints_with_the_mouse(self):
        self.open_example("paint")
        start = native_start("paint")
        self.wait_picture(start, "the first picture")
        self.js("arguments[0].scrollIntoView();", self.canvas())
        # The light red swatch, then a stroke on the page: its middle takes that colour.
        actions = ActionBuilder(self.driver, duration=15)
        mouse = actions.pointer_action
        mouse.move_to_location(*self.viewport_point(210 + 27 * 5, 460))
        mouse.pause(0.2)
        mouse.click()
        mouse.pause(0.2)
        mouse.move_to_location(*self.viewport_point(100, 200))
        mouse.pause(0.2)
        mouse.pointer_down()
        for x in range(100, 400, 10):
            mouse.move_to_location(*self.viewport_point(x, 200))
        mouse.pointer_up()
        mouse.move_to_location(*self.viewport_point(300, 350))
        mouse.pause(0.3)
        actions.perform()
        light_red = (0xFF, 0x55, 0x55)  # swatch 5, palette entry 12
        harness.wait_for(lambda: self.pixel(self.canvas(), 250, 200) == light_red, 5, "the stroke")
        self.shot("painted")
        self.keys(Keys.ESCAPE)
        self.wait_ended("paint")
        self.assertNoPageErrors()

    def test_events_takes_clicks_and_keys_and_titles_the_page(self):
        self.open_example("events")
        harness.wait_for(lambda: self.driver.title == "events - inkcraft", 10, "the title")
        self.js("arguments[0].scrollIntoView();", self.canvas())
        # A left click leaves a green dot, a right click a cyan one, each around its point.
        actions = ActionBuilder(self.driver, duration=15)
        mouse = actions.pointer_action
        mouse.move_to_location(*self.viewport_point(200, 150))
        mouse.pause(0.1)
        mouse.click()
        mouse.move_to_location(*self.viewport_point(300, 200))
        mouse.pause(0.1)
        mouse.context_click()
        mouse.pause(0.2)
        actions.perform()
        for x, y, colour, what in (
            (200, 150, (0x55, 0xFF, 0x55), "left"),
            (300, 200, (0x55, 0xFF, 0xFF), "right"),
        ):
            harness.wait_for(
                lambda: self.pixel(self.canvas(), x + 2, y + 2) == colour, 5, f"the {what} dot"
            )
        # Each press and release listed at its point, as natively (also where the page lays
        # the screen at a fraction of a pixel).
        clicked = native_picture(
            "events",
            ["move 200 150", "press left", "release left"]
            + ["move 300 200", "press right", "release right"],
        )
        self.wait_picture(clicked, "the clicks listed")
        self.shot("clicked")
        self.keys(Keys.ESCAPE)
        self.wait_ended("events")
        self.assertNoPageErrors()

    def test_palette_and_transitions_move_and_end_on_a_key(self):
        for name, ends_within in (("palette", 10), ("transitions", 30)):
            with self.subTest(example=name):
                self.open_example(name)
                time.sleep(0.5)
                first = self.picture()
                harness.wait_for(lambda: self.picture() != first, 10, f"{name} to move")
                self.focus_screen()
                self.keys("q")
                self.wait_ended(name, ends_within)
                self.assertNoPageErrors()


# A policy that lets the pages take only the site's own files.
STRICT_POLICY = (
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self'; worker-src 'self'; object-src 'none'; base-uri 'none'"
)

# What the policy refused, from the page's first script on.
WATCH_POLICY = """
window.__refused = [];
document.addEventListener('securitypolicyviolation', (e) =>
  window.__refused.push(e.violatedDirective + ' ' + e.blockedURI));
"""


class GalleryAloneTest(harness.BrowserTest):
    """The gallery visited first and alone, under a strict policy, on a phone on its side."""

    headers = {"Content-Security-Policy": STRICT_POLICY}

    def setUp(self):
        super().setUp()
        self.add_startup_script(WATCH_POLICY)

    def test_kept_offline_refused_nothing_and_fits_a_phone_on_its_side(self):
        self.open("examples.html?example=text")
        harness.wait_for(
            lambda: "text is running"
            in self.js("return document.getElementById('status').textContent;"),
            20,
            "text to start",
        )
        # Its worker is put in place, as every page's is.
        harness.wait_for(
            lambda: self.js("return !!navigator.serviceWorker.controller;"),
            20,
            "the worker to take the page",
        )
        self.assertEqual(self.js("return window.__refused;"), [])
        refused = [
            e["message"]
            for e in self.driver.get_log("browser")
            if "Content Security" in e["message"]
        ]
        self.assertEqual(refused, [])

        self.emulate(844, 390, touch=False)
        canvas = self.driver.find_element("css selector", "#screen canvas.ink-canvas")
        self.js("arguments[0].scrollIntoView({ block: 'nearest' });", canvas)

        def fits():
            r = self.js("return arguments[0].getBoundingClientRect().toJSON();", canvas)
            return r["height"] > 0 and r["top"] >= 0 and r["bottom"] <= 390 and r["right"] <= 844

        harness.wait_for(fits, 5, "the screen to fit the window")
        self.shot("phone-on-its-side")
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()
