"""The pages from the keyboard alone: every control reached by Tab and Shift+Tab, in order,
with its focus shown; the player worked and the maker's make and view started by keys; the
pages as they look at a laptop's size and a phone's."""

import os
import sys
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from maker_test import DARK_GREY, MakerTest  # noqa: E402

# What has the focus, as a person would name it, and whether its focus is drawn.
FOCUSED = """
const e = document.activeElement;
if (!e || e === document.body) return [null, false];
const label = e.labels && e.labels.length ? e.labels[0].textContent.trim() : '';
const name = e.getAttribute('aria-label') || label || e.textContent.trim();
const what = e.tagName === 'INPUT' ? 'input ' + e.type : e.tagName.toLowerCase();
const style = getComputedStyle(e);
const drawn = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
return [what + ': ' + name, drawn];
"""

# The controls shown smaller than a finger's 44 x 44 CSS pixels: "name WxH" each.
SMALL_TARGETS = """
return [...document.querySelectorAll('a, button, summary, input, textarea')]
  .map((e) => [e.getAttribute('aria-label') || e.textContent.trim(), e.getBoundingClientRect()])
  .filter(([, r]) => r.width > 0 && (r.width < 44 || r.height < 44))
  .map(([name, r]) => `${name} ${Math.round(r.width)}x${Math.round(r.height)}`);
"""

PLAYER_ORDER = [
    "a: Maker",
    "a: Embedding the player",
    "a: Examples",
    "canvas: The replay of hello.pen",
    "button: Play",
    "button: Slower",
    "button: Faster",
    "button: Stop",
    "button: Restart",
    "input range: Position in hello.pen",
    "button: Full screen",
    "summary: Export settings",
    "button: Download GIF",
    "button: Download MP4",
    "button: Download WebM",
    "button: Copy link",
    "button: Copy embed code",
    "button: Open a .pen file…",
]

MAKER_ORDER = [
    "a: Player",
    "a: Embedding the player",
    "a: Examples",
    "canvas: inkcraft's screen",
    "input text: Type on the screen",
    "button: Enter",
    "button: Full screen",
    "button: Add a .pen file…",
    "summary: What the screen says, in English",
    "summary: How to use it",
]


class KeyboardTest(harness.BrowserTest):
    window = (1366, 768)

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def back_tab(self):
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(
            Keys.SHIFT
        ).perform()

    def focused(self):
        return self.js(FOCUSED)

    def assertTabOrder(self, order):
        """Tab from the page's start goes through `order`, each focus drawn; Shift+Tab goes
        back through it."""
        self.js("document.activeElement && document.activeElement.blur();")
        # A Tab goes to the page only while it has the focus (else to the browser's window).
        harness.wait_for(lambda: self.js("return document.hasFocus();"), 5, "the page's focus")
        forth = []
        for _ in order:
            self.keys(Keys.TAB)
            name, drawn = self.focused()
            forth.append(name)
            self.assertTrue(drawn, f"the focus on {name} is not drawn")
        self.assertEqual(forth, order)
        back = [forth[-1]]
        for _ in order[1:]:
            self.back_tab()
            back.append(self.focused()[0])
        self.assertEqual(back, order[::-1])

    # The screen's box, its canvas and the last of the controls under it, as the page lays
    # them out: {box, canvas, controls} of [left, top, right, bottom] each.
    LAYOUT = """
    const canvas = document.querySelector('canvas.ink-canvas');
    const rect = (e) => {
      const r = e.getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom];
    };
    const controls = document.querySelector('#fullscreen, #player .ink-bar');
    // Each of the player's controls that shows, by its name.
    const shown = [...document.querySelectorAll('#player .ink-bar :is(button, input)')]
      .filter((e) => e.getClientRects().length > 0);
    return {
      box: rect(canvas.parentElement), canvas: rect(canvas), controls: controls && rect(controls),
      player: shown.map((e) => [e.getAttribute('aria-label') || e.textContent, rect(e)])
    };
    """

    def assertFits(self, page, width, height):
        """The screen is scaled to fill its box: by the largest whole number it takes, or to
        fit a box smaller than the picture; the maker's screen and controls, and every control
        of the player's page, are in the window."""
        laid = self.js(self.LAYOUT)
        left, top, right, bottom = laid["box"]
        room = min((right - left) / harness.WIDTH, (bottom - top) / harness.HEIGHT)
        scale = int(room) if room >= 1 else room
        shown = laid["canvas"][2] - laid["canvas"][0], laid["canvas"][3] - laid["canvas"][1]
        self.assertAlmostEqual(shown[0], harness.WIDTH * scale, delta=1, msg=f"{laid}")
        self.assertAlmostEqual(shown[1], harness.HEIGHT * scale, delta=1, msg=f"{laid}")
        if page == "index.html":
            self.assertLessEqual(laid["controls"][3], height + 0.5, f"controls below {laid}")
            if (width, height) == (1920, 1080):
                self.assertEqual(scale, 2, "the maker does not grow to fill the screen")
        for name, (left, top, right, bottom) in laid["player"]:
            self.assertTrue(
                left >= -0.5 and top >= -0.5 and right <= width + 0.5 and bottom <= height + 0.5,
                f"{name} outside the window: {laid['player']}",
            )

    def tab_to(self, name):
        back = False
        for _ in range(30):
            if self.focused()[0] == name:
                return
            if back:
                self.back_tab()
                continue
            self.keys(Keys.TAB)
            if harness.BROWSER == "firefox" and not self.js("return document.hasFocus();"):
                # Past the page's last stop Firefox's Tab goes to its own window, and the next
                # comes back to that stop, not round to the first: the stop is sought back.
                self.keys(Keys.TAB)
                back = True
        self.fail(f"Tab does not reach {name}")


class PlayerKeyboardTest(KeyboardTest):
    def state(self):
        return self.js("return document.getElementById('player').dataset.state;")

    def test_every_control_is_reached_and_works(self):
        self.open("player.html?src=hello.pen")
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; inkPlayer.ready.then(() => done());"
        )
        self.assertTabOrder(PLAYER_ORDER)
        self.shot("focus")
        # The buttons work from the keyboard: Enter plays, Space on a button presses it.
        self.tab_to("button: Play")
        self.keys(Keys.ENTER)
        harness.wait_for(lambda: self.state() == "playing", 10, "Enter on Play to play")
        self.assertEqual(self.focused()[0], "button: Pause")
        self.tab_to("button: Faster")
        self.keys(" ")
        harness.wait_for(lambda: self.js("return inkPlayer.speed;") == 2, 5, "Faster")
        self.tab_to("button: Pause")  # from the end of the page round to the bar
        # The slider tells the time, and its arrows seek five seconds.
        self.tab_to("input range: Position in hello.pen")
        self.keys(" ")  # the player's own key there: pause
        harness.wait_for(lambda: self.state() == "paused", 5, "Space on the slider")
        at = self.js("return inkPlayer.currentSample;")
        self.keys(Keys.ARROW_RIGHT)
        harness.wait_for(
            lambda: self.js("return inkPlayer.currentSample;") == at + 300, 10, "the seek"
        )
        slider = self.driver.find_element("css selector", "#player .ink-progress")
        text = slider.get_attribute("aria-valuetext")
        seconds = (at + 300) // 60
        strokes = self.js("return inkPlayer.strokes;")
        stroke = len([s for s in strokes if s <= at + 300])
        self.assertEqual(text, f"0:{seconds:02d} of 0:19, stroke {stroke} of {len(strokes)}")
        self.shot("slider")
        # Tab leaves the screen both ways.
        self.tab_to("canvas: The replay of hello.pen")
        self.keys(Keys.TAB)
        self.assertEqual(self.focused()[0], "button: Play")
        self.back_tab()
        self.back_tab()
        self.assertEqual(self.focused()[0], "a: Examples")
        self.assertNoPageErrors()

    def test_pages_at_a_laptop_and_a_phone_size(self):
        """A desktop's and a laptop's screen, light, with a mouse; a phone's upright and on its
        side, dark, with a touch screen."""
        pages = [
            ("index.html", MAKER_ORDER),
            ("player.html", PLAYER_ORDER),
            ("embed.html", None),
            ("examples.html?example=paint", None),
        ]
        for width, height in ((1920, 1080), (1366, 768), (390, 844), (844, 390)):
            phone = min(width, height) < 500
            self.emulate_media({"prefers-color-scheme": "dark" if phone else "light"})
            # The viewport itself at this size, as the device's screen.
            self.emulate(width, height, touch=phone, scale=1, mobile=phone)
            for page, order in pages:
                with self.subTest(page=page, width=width):
                    self.open(page)
                    time.sleep(1.5)  # the programs' first pictures
                    # The focus on the screen, the fourth stop on the programs' pages.
                    for _ in range(4):
                        self.keys(Keys.TAB)
                    name, drawn = self.focused()
                    self.assertTrue(drawn, f"the focus on {name} is not drawn")
                    if order:
                        self.assertEqual(name, order[3])
                    self.shot(f"{page.split('.')[0]}-{width}x{height}")
                    self.assertFits(page, width, height)
                    if phone:
                        self.assertTrue(self.js("return matchMedia('(pointer: coarse)').matches;"))
                        self.assertEqual(self.js(SMALL_TARGETS), [], "too small for a finger")
                    self.assertLessEqual(
                        self.js("return document.documentElement.scrollWidth;"),
                        self.js("return window.innerWidth;"),
                        "the page is wider than the window",
                    )
        self.assertNoPageErrors()


class MakerKeyboardTest(KeyboardTest, MakerTest):
    def test_make_and_view_by_keys_alone(self):
        self.open_maker()
        self.assertEqual(self.focused()[0], None, "the screen took the focus at load")
        self.assertTabOrder(MAKER_ORDER)
        self.tab_to("canvas: inkcraft's screen")
        self.shot("focus")
        # 1: make, then a name, the countdown, and q saves.
        self.keys("1")
        self.wait_screen(self.at_prompt, "the make prompt")
        self.keys("keys.pen", Keys.ENTER)
        self.wait_screen(lambda: self.px(160, 210) == DARK_GREY, "the countdown")
        self.wait_screen(self.recording, "the recording to begin", 10)
        self.keys("q")
        self.wait_screen(self.at_menu, "the menu after the recording")
        harness.wait_for(lambda: "keys.pen" in self.listed(), 5, "keys.pen in the list")
        # 2: view it by its name. The replay's first frame takes "[" (speed 1 to 0): it holds
        # there until "]", however briefly a busy machine would have shown it.
        self.keys("2")
        self.wait_screen(self.at_prompt, "the view prompt")
        self.keys("keys.pen", Keys.ENTER, "[")
        self.wait_screen(self.replaying, "the replay of keys.pen")
        self.shot("replay")
        self.keys("]")
        self.wait_screen(self.at_menu, "the menu after the replay", 30)
        # The list's buttons come after Add; Tab leaves the screen for them.
        self.tab_to("button: Download keys.pen")
        for name in (
            "summary: Export settings of keys.pen",
            "Download GIF of keys.pen",
            "Download MP4 of keys.pen",
            "Download WebM of keys.pen",
            "Copy link of keys.pen",
            "Copy embed code of keys.pen",
            "Delete keys.pen",
        ):
            self.keys(Keys.TAB)
            want = name if name.startswith("summary: ") else f"button: {name}"
            self.assertEqual(self.focused()[0], want)
        self.tab_to("canvas: inkcraft's screen")
        self.back_tab()
        self.assertEqual(self.focused()[0], "a: Examples")
        # 3 ends the program; the page offers to start it again, focused.
        self.tab_to("canvas: inkcraft's screen")
        self.keys("3")
        harness.wait_for(
            lambda: "ended" in self.driver.find_element("id", "status").text, 10, "the end"
        )
        self.assertEqual(self.focused()[0], "button: Start inkcraft again")
        self.shot("ended")
        self.keys(Keys.ENTER)
        harness.wait_for(
            lambda: "running" in self.driver.find_element("id", "status").text, 20, "again"
        )
        self.assertEqual(self.focused()[0], "canvas: inkcraft's screen")
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()
