"""Videos made in the page: inkexport's frames at inkexport's times, encoded by the browser
(H.264 in an MP4, VP9 in a WebM), each frame close to inkexport's lossless one, the length kept
on a re-encode; the buttons beside Download GIF, their progress and their cancel."""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HELLO = os.path.join(SOURCE, "examples", "hello.pen")

# inkexport's options, the same for player.exportVideo, and the format: quick, each changing
# the time line (the speed, a cut pause, the hold) or the size.
CASES = [
    (["--speed", "3", "--hold", "1"], {"speed": 3, "hold": 1}, "mp4"),
    (["--speed", "3", "--hold", "1"], {"speed": 3, "hold": 1}, "webm"),
    (
        ["--speed", "3", "--idle-limit", "0.1", "--hold", "0.5", "--scale", "2"],
        {"speed": 3, "idleLimit": 0.1, "hold": 0.5, "scale": 2},
        "mp4",
    ),
]

# The least PSNR (dB, over R, G and B) of any frame against inkexport's lossless frame. The page
# reaches 36.7 dB with H.264 and VP9 at --scale 1 (inkexport's own 4:2:0 MP4 36.6 dB: a stroke
# one pixel wide loses its colour to the chroma's 2 x 2 means), 51 to 54 dB at --scale 2.
PSNR_FLOOR = 35

# player.exportVideo(options): [base64 of the video, the fractions it reported] or
# ["error", message].
EXPORT = """
const done = arguments[arguments.length - 1];
const fractions = [];
inkPlayer.exportVideo(arguments[0], { onProgress: (f) => fractions.push(f) })
  .then((blob) => blob.arrayBuffer())
  .then((buffer) => {
    let text = "";
    const bytes = new Uint8Array(buffer);
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    done([btoa(text), fractions]);
  }, (e) => done(["error", String(e)]));
"""


def inkexport(args, out):
    program = os.path.join(os.environ["INK_BUILD_DIR"], "bin", "inkexport")
    subprocess.run([program, *args, HELLO, out], check=True, capture_output=True)


def probe(path, entries):
    """ffprobe's answer on the video stream of `path` as JSON."""
    answer = subprocess.run(
        [
            "ffprobe",
            "-v",
            "error",
            "-select_streams",
            "v:0",
            "-show_entries",
            entries,
            "-of",
            "json",
            path,
        ],
        check=True,
        capture_output=True,
        text=True,
    )
    return json.loads(answer.stdout)


def frame_times(path):
    """The presentation time of every frame, in seconds, as ffmpeg decodes it."""
    frames = probe(path, "frame=pts_time")["frames"]
    return [float(f["pts_time"]) for f in frames]


def length(path):
    return float(probe(path, "format=duration")["format"]["duration"])


def assert_inkexports_frames(test, page, native):
    """Fails `test` unless the video at `page` has the frames of inkexport's video at `native`:
    as many, at the same times and as long, to the container's millisecond, and of its size.
    Returns the page's frame times."""
    times, want = frame_times(page), frame_times(native)
    test.assertEqual(len(times), len(want), "the number of frames")
    for got, then in zip(times, want):
        test.assertAlmostEqual(got, then, delta=0.0011)
    test.assertAlmostEqual(length(page), length(native), delta=0.0011)
    size = [probe(p, "stream=width,height")["streams"][0] for p in (page, native)]
    test.assertEqual(size[0], size[1], "the size")
    return times


def decoding_errors(path):
    """What ffmpeg finds wrong as it decodes every frame of `path`: nothing in a sound video."""
    answer = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"],
        check=True,
        capture_output=True,
        text=True,
    )
    return answer.stderr


def least_psnr(path, reference):
    """The least PSNR of a frame of `path` against the frame of `reference` at its time."""
    stats = path + ".psnr"
    subprocess.run(
        [
            "ffmpeg",
            "-v",
            "error",
            "-i",
            path,
            "-i",
            reference,
            "-lavfi",
            f"[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr=stats_file={stats}",
            "-f",
            "null",
            "-",
        ],
        check=True,
        capture_output=True,
    )
    with open(stats, encoding="utf-8") as f:
        values = [dict(field.split(":") for field in line.split()) for line in f]
    return min(float(v["psnr_avg"]) for v in values), len(values)


class VideoExportTest(harness.BrowserTest):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="ink-video-")
        self.addCleanup(lambda: shutil.rmtree(self.folder, True))
        self.driver.set_script_timeout(120)
        self.open("player.html?src=hello.pen")
        self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; inkPlayer.ready.then(() => done());"
        )

    def page_video(self, options, format):
        answer = self.driver.execute_async_script(EXPORT, {**options, "format": format})
        self.assertNotEqual(answer[0], "error", answer[-1])
        path = os.path.join(self.folder, f"page.{format}")
        with open(path, "wb") as f:
            f.write(base64.b64decode(answer[0]))
        return path, answer[1]

    def test_frames_times_and_pictures_are_inkexports(self):
        for args, options, format in CASES:
            with self.subTest(args=args, format=format):
                page, fractions = self.page_video(options, format)
                native = os.path.join(self.folder, f"native.{format}")
                lossless = os.path.join(self.folder, f"lossless.{format}")
                inkexport(args, native)
                inkexport([*args, "--lossless"], lossless)
                # It opens again as the recording it shows, as inkexport's own video does.
                self.assertEqual(harness.pendump(page), harness.pendump(HELLO), "its recording")
                # Every frame decodes from what the file holds (the index's parameter sets).
                self.assertEqual(decoding_errors(page), "")
                # The same frames at the same times, to the container's millisecond.
                times = assert_inkexports_frames(self, page, native)
                # The length is kept on a re-encode, which reads the frames alone.
                again = os.path.join(self.folder, "again.mp4")
                subprocess.run(
                    ["ffmpeg", "-v", "error", "-i", page, "-c:v", "libx264", "-y", again],
                    check=True,
                    capture_output=True,
                )
                self.assertAlmostEqual(length(again), length(page), delta=1 / 60)
                # What players and phones read: 4:2:0, BT.709 as inkexport's planes, and
                # an MP4's index before its frames.
                fields = "stream=codec_name,pix_fmt,color_space,color_range,width,height"
                stream = probe(page, fields)["streams"][0]
                self.assertEqual(stream["codec_name"], "h264" if format == "mp4" else "vp9")
                self.assertEqual(stream["pix_fmt"], "yuv420p")
                self.assertEqual(stream.get("color_space"), "bt709", stream)
                self.assertEqual(stream.get("color_range"), "tv", stream)
                if format == "mp4":
                    with open(page, "rb") as f:
                        data = f.read()
                    self.assertLess(data.find(b"moov"), data.find(b"mdat"), "the index last")
                    self.assertGreater(data.find(b"moov"), 0, "no index")
                least, compared = least_psnr(page, lossless)
                print(
                    f"hello.pen {' '.join(args)} {format}: {len(times)} frames,"
                    f" least PSNR {least:.2f} dB",
                    file=sys.stderr,
                )
                self.assertEqual(compared, len(times))
                self.assertGreater(least, PSNR_FLOOR)
                # The progress moves forward to the end.
                self.assertGreater(len(fractions), 10, fractions)
                self.assertEqual(fractions, sorted(fractions))
                self.assertGreater(fractions[-1], 0.95)

    def test_h264_that_fails_on_a_frame_is_said_and_webm_offered(self):
        """A browser that takes H.264's configuration and then fails on the frame: the MP4 is
        refused with a message that names H.264 and offers the WebM, which is still made."""
        answer = self.driver.execute_async_script(
            """
const done = arguments[arguments.length - 1];
const Real = window.VideoEncoder;
window.VideoEncoder = class extends Real {
  configure(config) { this.h264 = config.codec.startsWith("avc1"); super.configure(config); }
  encode(frame, options) {
    if (this.h264) throw new DOMException("no H.264 here", "EncodingError");
    super.encode(frame, options);
  }
};
const said = [];
inkPlayer.exportVideo({ format: "mp4", speed: 3 })
  .then(() => said.push("made"), (e) => said.push(String(e.message)))
  .then(() => inkPlayer.exportVideo({ format: "webm", speed: 3 }))
  .then((blob) => said.push(blob.type, blob.size), (e) => said.push(String(e.message)))
  .then(() => done(said));
"""
        )
        self.assertIn("cannot encode H.264", answer[0])
        self.assertIn("WebM", answer[0])
        self.assertEqual(answer[1], "video/webm")
        self.assertGreater(answer[2], 1000)

    def test_gif_options_are_refused_with_inkexports_message(self):
        answer = self.driver.execute_async_script(EXPORT, {"format": "mp4", "minDelay": 0.1})
        self.assertEqual(answer[0], "error")
        self.assertIn("--min-delay", answer[1])

    def test_cancel_through_the_api(self):
        """Aborted at its first progress: an AbortError, and the export ends there."""
        answer = self.driver.execute_async_script(
            """
const done = arguments[arguments.length - 1];
const controller = new AbortController();
let told = 0;
inkPlayer.exportVideo({ format: "webm" }, {
  onProgress: () => { told += 1; controller.abort(); },
  signal: controller.signal,
}).then(() => done(["made", told]), (e) => done([e.name, told]));
"""
        )
        self.assertEqual(answer[0], "AbortError")
        self.assertLess(answer[1], 3, "the export went on after its cancel")

    def test_buttons_download_and_cancel_leaves_nothing(self):
        bar = "#player .ink-bar"
        for format, magic in (("mp4", b"ftyp"), ("webm", b"\x1a\x45\xdf\xa3")):
            with self.subTest(format=format):
                self.driver.find_element("css selector", f"{bar} .{format}-download").click()
                saved = os.path.join(self.downloads, f"hello.{format}")
                harness.wait_for(
                    lambda: os.path.exists(saved) and os.path.getsize(saved) > 1000,
                    60,
                    f"the {format} download",
                )
                with open(saved, "rb") as f:
                    self.assertIn(magic, f.read(16))
                self.assertGreater(len(frame_times(saved)), 100, "the frames of hello.pen")
        # Cancelled at once: the button comes back and nothing more is downloaded.
        before = sorted(os.listdir(self.downloads))
        self.driver.find_element("css selector", f"{bar} .mp4-download").click()
        cancel = self.driver.find_element("css selector", f"{bar} .mp4-cancel")
        self.assertTrue(cancel.is_displayed())
        cancel.click()
        start = self.driver.find_element("css selector", f"{bar} .mp4-download")
        harness.wait_for(start.is_displayed, 30, "the cancel to end the export")
        self.assertFalse(cancel.is_displayed())
        self.assertEqual(sorted(os.listdir(self.downloads)), before)
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()
