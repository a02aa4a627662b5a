"""GIFs made in the page: the same bytes as the native inkexport for the same options, the
progress they show, and a cancel that leaves no download."""

import base64
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HELLO = os.path.join(SOURCE, "examples", "hello.pen")

# inkexport's options, and the same for player.exportGif.
OPTION_SETS = [
    ([], {}),
    (["--speed", "3"], {"speed": 3}),
    (
        ["--idle-limit", "0.5", "--hold", "1", "--scale", "2"],
        {"idleLimit": 0.5, "hold": 1, "scale": 2},
    ),
    (["--once", "--min-delay", "0"], {"once": True, "minDelay": 0}),
    (
        ["--length", "5", "--result-first", "0.5", "--frame", "9:16", "--background", "7"],
        {"length": 5, "resultFirst": 0.5, "frame": "9:16", "background": 7},
    ),
    (
        ["--length", "30", "--stretch", "--frame", "1:1"],
        {"length": 30, "stretch": True, "frame": "1:1"},
    ),
]

# player.exportGif(options): [base64 of the GIF, the fractions it reported, milliseconds taken]
# or ["error", message].
EXPORT = """
const done = arguments[arguments.length - 1];
const fractions = [];
const start = performance.now();
inkPlayer.exportGif(arguments[0], { onProgress: (f) => fractions.push(f) })
  .then((blob) => blob.arrayBuffer())
  .then((buffer) => {
    const ms = performance.now() - start;
    let text = "";
    const bytes = new Uint8Array(buffer);
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    done([btoa(text), fractions, ms]);
  }, (e) => done(["error", String(e)]));
"""


def native_gif(args, folder):
    out = os.path.join(folder, "native.gif")
    inkexport = os.path.join(os.environ["INK_BUILD_DIR"], "bin", "inkexport")
    start = time.monotonic()
    subprocess.run([inkexport, *args, HELLO, out], check=True, capture_output=True)
    taken = time.monotonic() - start
    with open(out, "rb") as f:
        return f.read(), taken


class GifExportTest(harness.BrowserTest):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="ink-gif-")
        self.addCleanup(lambda: __import__("shutil").rmtree(self.folder, True))
        self.driver.set_script_timeout(120)
        self.open("player.html?src=hello.pen")
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; inkPlayer.ready.then(() => done());"
        )

    def clear_downloads(self):
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))

    def downloaded(self):
        return harness.saved_downloads(self.downloads)

    def test_same_bytes_as_native(self):
        for args, options in OPTION_SETS:
            with self.subTest(args=args):
                native, native_s = native_gif(args, self.folder)
                answer = self.driver.execute_async_script(EXPORT, options)
                self.assertNotEqual(answer[0], "error", answer[-1])
                page = base64.b64decode(answer[0])
                fractions, page_ms = answer[1], answer[2]
                print(
                    f"hello.pen {' '.join(args) or '(defaults)'}: native {native_s * 1000:.0f} ms,"
                    f" page {page_ms:.0f} ms",
                    file=sys.stderr,
                )
                self.assertEqual(len(page), len(native), "the GIFs differ in size")
                self.assertTrue(page == native, "the GIFs differ")
                # The progress moves forward, from near the start to the end.
                self.assertGreater(len(fractions), 10, fractions)
                self.assertEqual(fractions, sorted(fractions))
                self.assertLess(fractions[0], 0.05)
                self.assertGreater(fractions[-1], 0.95)

    def test_the_page_gif_opens_as_its_recording(self):
        answer = self.driver.execute_async_script(EXPORT, {})
        self.assertNotEqual(answer[0], "error", answer[-1])
        # A player whose source is that GIF, fetched as any source is, holds the recording.
        held = self.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            const gif = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const url = URL.createObjectURL(new Blob([gif], { type: "image/gif" }));
            const element = document.createElement("div");
            document.querySelector("main").append(element);
            const player = InkPlayer.create(url, element);
            player.ready.then(() => {
              let text = "";
              for (const b of player.bytes) text += String.fromCharCode(b);
              done([btoa(text), player.totalSamples]);
            }, (e) => done(["error", String(e)]));
            """,
            answer[0],
        )
        self.assertNotEqual(held[0], "error", held[-1])
        with open(HELLO, "rb") as f:
            hello = f.read()
        self.assertTrue(base64.b64decode(held[0]) == hello, "the recording differs")
        self.assertEqual(held[1], len(harness.pendump(HELLO)[1]))
        self.assertNoPageErrors()

    def test_the_page_gives_a_videos_recording_tag_as_native(self):
        # What a video made in the page carries, from the module: inkexport's MP4 tag.
        with open(HELLO, "rb") as f:
            hello = base64.b64encode(f.read()).decode()
        tag = self.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            import("./program-module.js")
              .then((m) => m.programFacts("inkshow"))
              .then((f) => f.recordingTag(bytes))
              .then(done, (e) => done({ name: "error", text: String(e) }));
            """,
            hello,
        )
        out = os.path.join(self.folder, "native.mp4")
        inkexport = os.path.join(os.environ["INK_BUILD_DIR"], "bin", "inkexport")
        subprocess.run([inkexport, HELLO, out], check=True, capture_output=True)
        probe = subprocess.run(
            ["ffprobe", "-v", "error", "-show_entries", f"format_tags={tag['name']}"]
            + ["-of", "default=nw=1:nk=1", out],
            check=True,
            capture_output=True,
            text=True,
        )
        self.assertEqual(tag["name"], "INKCRAFT_RECORDING")
        self.assertTrue(tag["text"] == probe.stdout.strip(), "the tags differ")
        self.assertNoPageErrors()

    def test_bad_options_fail_with_inkexport_message(self):
        answer = self.driver.execute_async_script(EXPORT, {"speed": 9})
        self.assertEqual(answer[0], "error")
        self.assertIn("--speed must be 1, 2 or 3", answer[1])

    def test_cancel_through_the_api(self):
        """Aborted at its first progress: an AbortError, and the export ends there."""
        answer = self.driver.execute_async_script(
            """
const done = arguments[arguments.length - 1];
const controller = new AbortController();
let told = 0;
inkPlayer.exportGif({}, {
  onProgress: () => { told += 1; controller.abort(); },
  signal: controller.signal,
}).then(() => done(["made", told]), (e) => done([e.name, told]));
"""
        )
        self.assertEqual(answer[0], "AbortError")
        self.assertLess(answer[1], 3, "the export went on after its cancel")

    def long_recording(self, times):
        """hello.pen's samples `times` over: a GIF that takes a while to make."""
        layout = harness.Layout(
            self.driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "import(new URL('program-module.js', document.baseURI).href)"
                ".then((m) => m.programFacts('inkshow', new URL('inkshow.js', document.baseURI)))"
                ".then((f) => done(f.recording));"
            )
        )
        with open(HELLO, "rb") as f:
            hello = f.read()
        samples = hello[layout.header_bytes :]
        data = hello[: layout.header_bytes] + samples * times
        return layout.with_count(data, len(samples) * times // layout.sample_bytes)

    def test_button_downloads_and_cancel_leaves_nothing(self):
        data = self.long_recording(200)
        pen = os.path.join(self.folder, "long.pen")
        with open(pen, "wb") as f:
            f.write(data)
        self.js(
            """
const element = document.createElement('div');
element.id = 'long';
document.querySelector('main').append(element);
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
window.long = InkPlayer.create(bytes, element, {});
""",
            base64.b64encode(data).decode(),
        )
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; long.ready.then(() => done());"
        )
        bar = "#long .ink-bar"
        start = self.driver.find_element("css selector", f"{bar} .gif-download")
        cancel = self.driver.find_element("css selector", f"{bar} .gif-cancel")
        progress = self.driver.find_element("css selector", f"{bar} .gif-progress")
        self.assertFalse(progress.is_displayed())
        self.assertFalse(cancel.is_displayed())
        self.driver.execute_script("arguments[0].scrollIntoView();", start)
        self.shot("button")

        # Cancelled once it has begun: the button is back and nothing is downloaded.
        self.clear_downloads()
        start.click()
        harness.wait_for(
            lambda: float(progress.get_attribute("value")) > 0.1, 30, "the progress to move"
        )
        self.assertTrue(cancel.is_displayed())
        self.assertFalse(start.is_displayed())
        self.shot("progress")
        cancel.click()
        harness.wait_for(start.is_displayed, 10, "the button to come back")
        self.assertFalse(progress.is_displayed())
        self.assertLess(float(progress.get_attribute("value")), 1)
        time.sleep(1)
        self.assertEqual(os.listdir(self.downloads), [], "a cancelled GIF was downloaded")
        self.assertTrue(self.js("return document.querySelector('#long .ink-message').hidden;"))

        # Made to the end (hello.pen's, in the page's own player): downloaded as a GIF named
        # after the recording, inkexport's bytes.
        start = self.driver.find_element("css selector", "#player .ink-bar .gif-download")
        start.click()
        names = harness.wait_for(self.downloaded, 60, "the GIF's download")
        self.assertEqual(len(names), 1, names)
        self.assertTrue(names[0].endswith(".gif"), names)
        with open(os.path.join(self.downloads, names[0]), "rb") as f:
            got = f.read()
        self.assertTrue(got == native_gif([], self.folder)[0], "the downloaded GIF differs")
        harness.wait_for(start.is_displayed, 10, "the button to come back")
        self.shot("done")
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()
