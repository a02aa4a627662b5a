#!/usr/bin/python3
"""The page's videos against native inkexport (a measured run, not a test): for hello.pen and
the 60-second recording of bench/spirals.pl, the time of player.exportVideo in headless
Chromium (the module and the muxer already fetched) and of build/bin/inkexport with the same
options (its start included), each the best of three, and the sizes of the files. The goal is
a page within twice the native time.

    bench/video_page_measure.py [SITE [BUILD]]    (default: build-web/site, build)
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
import harness  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
RUNS = 3

# player.exportVideo(options) on the bytes given: [milliseconds, size].
EXPORT = """
const done = arguments[arguments.length - 1];
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
const element = document.createElement("div");
document.querySelector("main").append(element);
let player;
import(new URL("ink-player.js", document.baseURI).href)
  .then(({ InkPlayer }) => {
    player = InkPlayer.create(bytes, element, {});
    return player.ready;
  })
  .then(() => {
    const start = performance.now();
    return player.exportVideo(arguments[1]).then((blob) => [performance.now() - start, blob.size]);
  })
  .then((answer) => { player.destroy(); element.remove(); done(answer); },
        (e) => done(["error", String(e)]));
"""


def native(build, pen, out, args):
    best = None
    for _ in range(RUNS):
        start = time.monotonic()
        subprocess.run([os.path.join(build, "bin", "inkexport"), *args, pen, out], check=True)
        taken = time.monotonic() - start
        best = taken if best is None else min(best, taken)
    return best, os.path.getsize(out)


def page(driver, data, options):
    best, size = None, 0
    encoded = base64.b64encode(data).decode()
    for _ in range(RUNS + 1):  # the first fetches and compiles inkexport and the muxer
        answer = driver.execute_async_script(EXPORT, encoded, options)
        if answer[0] == "error":
            raise SystemExit(f"the page's export failed: {answer[1]}")
        ms, size = answer
        best = ms / 1000 if best is None else min(best, ms / 1000)
    return best, size


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
    build = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build")
    work = tempfile.mkdtemp(prefix="ink-video-measure-")
    spirals = os.path.join(work, "spirals.pen")
    samples = subprocess.run(
        ["perl", os.path.join(ROOT, "bench", "spirals.pl")], check=True, capture_output=True
    ).stdout
    subprocess.run([os.path.join(build, "bin", "penwrite"), spirals], input=samples, check=True)
    recordings = [("hello.pen", os.path.join(ROOT, "examples", "hello.pen")), ("spirals", spirals)]
    server = harness.Site(site)
    driver, profile = harness.start_browser(work)
    driver.set_script_timeout(600)
    try:
        driver.get(server.url + "player.html?src=hello.pen")
        for name, pen in recordings:
            with open(pen, "rb") as f:
                data = f.read()
            for format in ("mp4", "webm"):
                out = os.path.join(work, f"native.{format}")
                native_s, native_size = native(build, pen, out, [])
                page_s, page_size = page(driver, data, {"format": format})
                print(
                    f"{name} {format}: page {page_s:.2f} s, {page_size:,} bytes; native "
                    f"{native_s:.2f} s, {native_size:,} bytes; page/native time "
                    f"{page_s / native_s:.2f}x, size {page_size / native_size:.2f}x"
                )
    finally:
        driver.quit()
        server.close()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
