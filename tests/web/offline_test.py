"""The site offline: once visited, the maker opens, makes and replays a recording with the
server gone, and the gallery, once visited, runs its examples; a first visit keeps the site but
the gallery's examples, each file sent once; a new build of the site is offered by a notice,
taken only when asked for, and the old build's cache is gone after the reload."""

import base64
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import maker_test  # noqa: E402
import share_test  # noqa: E402

# The site's caches, as [name, [the paths they hold, with their queries]].
CACHES = """
const done = arguments[arguments.length - 1];
caches.keys().then(async (names) => {
  const out = [];
  for (const name of names) {
    const keys = await (await caches.open(name)).keys();
    const paths = keys.map((r) => new URL(r.url)).map((u) => u.pathname + u.search);
    out.push([name, paths]);
  }
  done(out);
}, (e) => done(String(e)));
"""

BUILD_LINE = re.compile(r'^const BUILD = "([0-9a-f]+)";$', re.M)

# The gallery's folder of the site, which a page keeps only once the gallery is visited.
GALLERY = "examples/"


class OfflineTest(maker_test.MakerTest):
    """A copy of the site served as an ordinary static server does, so that a test can change
    it or take it away, and see what the server sent."""

    cacheable = True
    maxDiff = None  # the files a cache lacks or holds twice, all of them

    @classmethod
    def setUpClass(cls):
        cls.copy = tempfile.mkdtemp(prefix="ink-site-")
        shutil.copytree(harness.require_site(), cls.copy, dirs_exist_ok=True)
        real = harness.require_site
        harness.require_site = lambda: cls.copy
        try:
            super().setUpClass()
        finally:
            harness.require_site = real

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            shutil.rmtree(cls.copy, ignore_errors=True)

    def build_id(self):
        with open(os.path.join(self.copy, "service-worker.js"), encoding="utf-8") as f:
            found = BUILD_LINE.search(f.read())
        self.assertIsNotNone(found, "the served worker names no build")
        return found[1]

    def new_build(self):
        """The served worker made a new build's: (the old build's id, the new one's)."""
        old = self.build_id()
        new = f"{int(old, 16) ^ 1:016x}"
        worker = os.path.join(self.copy, "service-worker.js")
        with open(worker, encoding="utf-8") as f:
            text = f.read()
        with open(worker, "w", encoding="utf-8") as f:
            f.write(BUILD_LINE.sub(f'const BUILD = "{new}";', text))
        return old, new

    def caches(self):
        found = self.driver.execute_async_script(CACHES)
        if isinstance(found, str):
            self.fail(f"the caches cannot be read: {found}")
        return {name: set(paths) for name, paths in found}

    def served(self):
        """The site's files, sorted, but the worker, which the browser keeps itself."""
        return sorted(
            os.path.relpath(os.path.join(folder, name), self.copy)
            for folder, _, names in os.walk(self.copy)
            for name in names
            if name != "service-worker.js"
        )

    def kept(self):
        """The files of the site in the cache of the build served, sorted, each as often as
        the cache holds it (by any of its addresses)."""
        return sorted(harness.site_file(p) for p in self.caches()[f"inkcraft-{self.build_id()}"])

    def assertSentOnce(self):
        """No file of the site sent whole twice: what the browser had already it was only
        asked whether it changed."""
        sent = self.site.sent()
        twice = {name for name in sent if sent.count(name) > 1} - {"service-worker.js"}
        self.assertEqual(twice, set(), "files sent twice")

    def open_kept(self, page=None):
        """The maker opened (or `page`), and its worker in charge of the page with the site in
        its cache, every file sent once and the gallery's files not at all."""
        if page:
            self.open(page)
        else:
            self.open_maker()
        harness.wait_for(lambda: self.js(harness.CONTROLLED), 20, "the worker to take the page")
        site = [name for name in self.served() if not name.startswith(GALLERY)]
        self.assertEqual(self.kept(), site, "the cache does not hold the site but the gallery")
        self.assertSentOnce()
        gallery = [p for p, _ in self.site.answers if harness.site_file(p).startswith(GALLERY)]
        self.assertEqual(gallery, [], "the gallery's files fetched before it was visited")
        return self.caches()

    def start_example(self, example):
        self.open(f"examples.html?example={example}")
        status = "return document.getElementById('status').textContent;"
        harness.wait_for(lambda: f"{example} is running" in self.js(status), 20, example)

    def visit_gallery(self, example):
        """The gallery's `example` started, and every file of the gallery kept."""
        self.start_example(example)
        harness.wait_for(lambda: self.kept() == self.served(), 20, "the gallery to be kept")
        self.assertSentOnce()


class OfflineMakerTest(OfflineTest):
    def test_made_and_replayed_without_the_server(self):
        # The player visited first keeps the maker too, and the gallery once visited.
        kept = self.open_kept("player.html?autoplay=1")
        self.assertEqual(list(kept), [f"inkcraft-{self.build_id()}"])
        self.visit_gallery("text")

        # The server gone, the maker comes back from the browser, at the site's root too.
        self.site.close()
        self.open_maker()
        root = self.driver.execute_async_script(
            "const done = arguments[0];"
            "fetch('./').then((r) => r.text()).then(done, (e) => done(String(e)));"
        )
        with open(os.path.join(self.copy, "index.html"), encoding="utf-8") as f:
            self.assertEqual(root, f.read(), "the site's root is not the maker")
        self.shot("offline-menu")
        self.record("drag.pen", maker_test.DRAG_PATH)
        harness.wait_for(lambda: "drag.pen" in self.listed(), 5, "drag.pen in the list")
        data = self.stored()["drag.pen"]
        maker_test.MakerRecordingTest.check_follows_drag(self, data)

        self.js(maker_test.WATCH_REPLAY)
        self.ask_name(maker_test.VIEW, "drag.pen")
        self.wait_screen(self.replaying, "the replay")
        self.wait_screen(self.at_menu, "the menu after the replay", 30)
        pen = os.path.join(self.work, "drag.pen")
        with open(pen, "wb") as f:
            f.write(data)
        _, samples = self.parse_pen(data)
        self.assertPictureEqual(
            self.page_rgb("window.__replay.last"),
            harness.penframe(pen, len(samples), self.work),
            "offline-replay",
        )
        self.assertNoPageErrors()
        # Its share link plays.
        self.driver.get("about:blank")
        self.driver.get(f"{self.site.url}player.html#{share_test.encode(data)}")
        harness.take_page_hooks(self.driver)
        harness.wait_for(
            lambda: self.js("return inkPlayer.state;") == "idle", 20, "the link's player"
        )
        self.assertEqual(base64.b64decode(self.js(share_test.PLAYER_BYTES, "inkPlayer")), data)
        self.assertNoPageErrors()
        # An example the page had not fetched, and the picture it reads.
        self.start_example("pcxview")
        self.assertNoPageErrors()


class OfflineUpdateTest(OfflineTest):
    def test_a_new_build_is_offered_and_the_old_cache_goes(self):
        self.open_kept()
        self.visit_gallery("text")
        old, new = self.new_build()

        # The next visit finds the new build: the page is the old one's, and says so.
        self.open_maker()
        self.js("window.__samePage = true;")
        notice = harness.wait_for(
            lambda: self.driver.find_elements("id", "update"), 20, "the update notice"
        )[0]
        self.assertIn("new version", notice.text)
        self.assertEqual(set(self.caches()), {f"inkcraft-{old}", f"inkcraft-{new}"})
        self.shot("update-notice")
        # Nothing reloads by itself: the program goes on where it was.
        self.click_at(*maker_test.MAKE)
        self.wait_screen(self.at_prompt, "the name prompt under the notice")
        self.assertTrue(self.js("return window.__samePage === true;"), "the page reloaded")

        notice.find_element("css selector", "button").click()
        harness.wait_for(
            lambda: self.js("return window.__samePage !== true;"), 20, "the reload asked for"
        )
        self.open_maker()
        harness.wait_for(lambda: self.js(harness.CONTROLLED), 20, "the new worker to take the page")
        harness.wait_for(
            lambda: set(self.caches()) == {f"inkcraft-{new}"}, 10, "the old cache to go"
        )
        # The gallery the old build kept, the new one keeps too.
        self.assertEqual(self.kept(), self.served())
        self.assertEqual(self.driver.find_elements("id", "update"), [])
        self.assertNoPageErrors()


class OfflineReloadTest(OfflineTest):
    def test_the_notices_reload_asks_while_a_drawing_is_recorded(self):
        self.open_kept()
        old, _ = self.new_build()
        self.driver.refresh()
        self.open_maker()
        notice = harness.wait_for(
            lambda: self.driver.find_elements("id", "update"), 20, "the update notice"
        )[0]
        self.ask_name(maker_test.MAKE, "draw.pen")
        self.wait_screen(self.recording, "the recording to begin", 12)
        self.drag([(200, 200), (260, 230)])
        # Answered "no": the drawing goes on in the same page, under the same worker.
        self.js(
            "window.__asked = [];"
            "window.confirm = (text) => (window.__asked.push(text), false);"
            + maker_test.WATCH_LEAVING
        )
        notice.find_element("css selector", "button").click()
        asked = self.js("return window.__asked;")
        self.assertEqual(len(asked), 1, asked)
        self.assertIn("drawing", asked[0])
        time.sleep(1)
        self.assertTrue(self.js("return window.__watching === true;"), "the page reloaded")
        self.assertTrue(self.recording(), "the recording stopped")
        self.assertIn(f"inkcraft-{old}", self.caches())
        self.shot("reload-refused")
        # Answered "yes": the page reloads, asked once and not again by the browser.
        self.js("window.confirm = () => true;")
        notice.find_element("css selector", "button").click()
        harness.wait_for(lambda: self.js("return !window.__watching;"), 20, "the reload")
        self.assertEqual(self.js("return localStorage.getItem('asked');"), "false")
        self.open_maker()
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()
