"""Programs of one's own in the browser: the text example, a program in another mode and the PCX
viewer with the picture it ships, built out of the tree against the installed web build of the
library, each in the page inkcraft_add_web_program writes beside it
(tests/package/package_test.sh web builds them into the folder INK_OWN_PROGRAMS)."""

import os
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GOLDEN = os.path.join(harness.ROOT, "tests", "golden", "examples")


class OwnProgramTest(harness.BrowserTest):
    window = (1366, 768)

    @classmethod
    def site_folder(cls):
        folder = os.environ.get("INK_OWN_PROGRAMS", "")
        if not os.path.isfile(os.path.join(folder, "text.html")):
            raise AssertionError(f"no text.html in INK_OWN_PROGRAMS ({folder or 'unset'})")
        return folder

    def status(self):
        return self.driver.find_element("id", "status").text

    def canvas(self):
        return self.driver.find_element("css selector", "#screen canvas.ink-canvas")

    def start(self, name):
        self.open(f"{name}.html")
        harness.wait_for(lambda: f"{name} is running" in self.status(), 20, f"{name} to start")

    def end_on_a_key(self, name):
        self.canvas().click()
        ActionChains(self.driver).send_keys("q").perform()
        harness.wait_for(lambda: f"{name} has ended" in self.status(), 10, f"{name} to end")
        self.assertIn("exit status 0", self.status())

    def test_text_shows_its_native_picture_ends_on_a_key_and_starts_again(self):
        want = harness.png_rgb(os.path.join(GOLDEN, "text.png"))
        self.start("text")
        self.assertEqual(self.driver.title, "text")
        harness.wait_for(lambda: self.canvas_rgb(self.canvas()) == want, 10, "the picture", 0.1)
        self.shot("running")
        self.end_on_a_key("text")
        restart = self.driver.find_element("id", "restart")
        self.assertTrue(restart.is_displayed())
        restart.click()
        harness.wait_for(lambda: "text is running" in self.status(), 10, "text to start again")
        harness.wait_for(lambda: self.canvas_rgb(self.canvas()) == want, 10, "the picture again")
        self.assertNoPageErrors()

    def test_pcxview_shows_the_picture_it_ships_with(self):
        want = harness.png_rgb(os.path.join(GOLDEN, "pcxview.png"))
        self.start("pcxview")
        harness.wait_for(lambda: self.canvas_rgb(self.canvas()) == want, 10, "the picture", 0.1)
        self.end_on_a_key("pcxview")
        self.assertNoPageErrors()

    def test_on_a_phone_the_field_types_on_the_programs_keyboard(self):
        self.emulate(390, 844, touch=False)
        self.start("text")
        self.assertEqual(self.js("return innerWidth;"), 390)
        # The whole screen, and the field under it, in the window; nothing wider than it.
        self.assertLessEqual(self.js("return document.documentElement.scrollWidth;"), 390)
        field = self.driver.find_element("id", "type-field")
        self.assertTrue(field.is_displayed())
        bottom = self.js("return arguments[0].getBoundingClientRect().bottom;", field)
        self.assertLessEqual(bottom, 844)
        self.shot("phone")
        field.send_keys("x")  # any key ends the text example
        harness.wait_for(lambda: "text has ended" in self.status(), 10, "text to end")
        self.assertFalse(field.is_displayed())
        self.assertNoPageErrors()

    def test_a_program_in_another_mode_gets_a_canvas_of_its_size(self):
        self.start("wide")
        harness.wait_for(
            lambda: self.pixel(self.canvas(), 740, 540) == (255, 255, 255), 10, "the white box"
        )
        size = self.js("return [arguments[0].width, arguments[0].height];", self.canvas())
        self.assertEqual(size, [800, 600])
        self.assertEqual(self.pixel(self.canvas(), 10, 10), (0xAA, 0, 0))
        self.shot("wide")
        self.end_on_a_key("wide")
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()
