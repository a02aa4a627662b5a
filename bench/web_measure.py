#!/usr/bin/python3
"""Measures the web pages in headless Chromium (a measured run, not a test):

- the replay of hello.pen at speed 1 against its sampled time (samples / 60 s);
- the CPU of the page while the maker shows its menu, and the player's poster and pause;
- the weight of the pages: what each fetches by its first picture (the data files are inside
  the js), raw and gzip;
- the offline worker: what it fetches after a first visit of the player and of the maker, and
  which files the server sent twice;
- the time from navigation to the first frame on the canvas, and the player's on a first
  visit with the CPU slowed four times (as a phone's);
- frame pacing during a replay: frames per second and the jitter of their intervals;
- seeks: the time from seek() to the frame being shown, and the page's memory after the first
  play, straight after N seeks and once collected, with the renderers' peak during the burst
  and the WebAssembly machines it started;
- a seek to the end of the longest recording (800,000 samples), in the machine that runs;
- share links: the length of hello.pen's link, whole, against the 4,000 characters a link may
  have.

    bench/web_measure.py [SITE [SEEKS]]    (default: build-web/site, 200 seeks; make web
                                            builds the site)
"""
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
import harness  # noqa: E402
import memory  # noqa: E402

RATE = 60


# What the pages may weigh until their first picture (gzip), and how soon the player's first
# picture must show at a fourth of the CPU.
WEIGHT_MAX = {"index.html": 150 * 1024, "player.html": 100 * 1024}
THROTTLE_RATE = 4
THROTTLED_FIRST_MS_MAX = 500


def goal(met):
    return "met" if met else "NOT met"


# The files of the site a page fetched itself (its worker's fetches are not among them).
FETCHED = """
return [location.href, ...performance.getEntriesByType("resource").map((e) => e.name)];
"""


def page_weight(driver, site, base, page):
    """(files, raw, gzip) of what `page` fetched by its first picture, its files as gzip -9
    sends them."""
    first_frame_ms(driver, base + page)
    time.sleep(1)
    names = {
        harness.site_file(url[len(base) :])
        for url in driver.execute_script(FETCHED)
        if url.startswith(base)
    }
    return sorted(names), *weight(site, names)


def weight(site, names):
    """(raw, gzip) bytes of the site's files `names` (each counted as often as it comes), as
    gzip -9 sends them."""
    raw = packed = 0
    for name in names:
        data = open(os.path.join(site, name), "rb").read()
        raw += len(data)
        packed += len(gzip.compress(data, 9))
    return raw, packed


def offline_fetches(site, page):
    """What the server sends on a first visit of `page`, in a browser of its own, by the time
    the offline worker has the page, from a server as ordinary as `make serve-web`'s (the
    browser may keep what it fetched): (the files the worker fetched besides the page's own,
    their raw and gzip bytes; the files sent twice; how many the browser asked again and was
    told were unchanged; how many of them are the gallery's, in examples/)."""
    server = harness.Site(site, cacheable=True)
    downloads = tempfile.mkdtemp(prefix="ink-measure-")
    driver, profile = harness.start_browser(downloads)
    try:
        driver.get(server.url + page)
        deadline = time.time() + 30
        while not driver.execute_script(harness.CONTROLLED):
            if time.time() > deadline:
                raise RuntimeError(f"no worker took {page}")
            time.sleep(0.1)
        time.sleep(1)  # what the page still fetched as the worker took it
        own = {harness.site_file(url[len(server.url) :]) for url in driver.execute_script(FETCHED)}
    finally:
        driver.quit()
        server.close()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(downloads, ignore_errors=True)
    sent = server.sent()
    worker = list(sent)
    for name in own | {"service-worker.js"}:  # the worker itself is not what it keeps
        if name in worker:
            worker.remove(name)
    twice = sorted({name for name in sent if sent.count(name) > 1})
    unchanged = sum(status == 304 for _, status in server.answers)
    examples = sum(name.startswith("examples/") for name in worker)
    return worker, *weight(site, worker), twice, unchanged, examples


# Records the page time of the first picture put on any canvas.
FIRST_DRAW = """
window.__firstDraw = null;
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function () {
    if (window.__firstDraw === null) window.__firstDraw = performance.now();
    return put.apply(this, arguments);
};
"""


def first_visit_ms(driver, url, rate):
    """The time to the first frame of `url` on a first visit (no cache, no worker, nothing
    stored) with the CPU slowed `rate` times."""
    driver.get("about:blank")
    driver.execute_cdp_cmd("Network.clearBrowserCache", {})
    origin = url.split("/", 3)
    driver.execute_cdp_cmd(
        "Storage.clearDataForOrigin",
        {"origin": "/".join(origin[:3]), "storageTypes": "all"},
    )
    driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})
    try:
        return first_frame_ms(driver, url)
    finally:
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})


def first_frame_ms(driver, url):
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_DRAW})
    driver.get(url)
    deadline = time.time() + 20
    while time.time() < deadline:
        t = driver.execute_script("return window.__firstDraw")
        if t is not None:
            return t
        time.sleep(0.05)
    raise RuntimeError(f"no frame drawn at {url}")


REPLAY = """
const done = arguments[0];
const wait = () => {
    const p = globalThis.inkPlayer;
    if (!p || p.state === "loading") return setTimeout(wait, 20);
    const frames = [];
    p.addEventListener("frame", (e) => frames.push([performance.now(), e.detail.sample]));
    p.addEventListener("ended", () => done({ frames, total: p.totalSamples }));
    p.play();
};
wait();
"""


def replay(driver, url):
    driver.set_script_timeout(120)
    driver.get(url)
    harness.take_page_hooks(driver)
    r = driver.execute_async_script(REPLAY)
    frames = [t for t, sample in r["frames"] if sample >= 1]
    intervals = [b - a for a, b in zip(frames, frames[1:])]
    return r["total"], frames, intervals


PLAY_TO_END = """
const done = arguments[0];
const wait = () => {
    const p = globalThis.inkPlayer;
    if (!p || p.state === "loading") return setTimeout(wait, 20);
    p.addEventListener("ended", () => done(p.totalSamples), { once: true });
    p.setSpeed(1000).then(() => p.play());
};
wait();
"""


def mib(n):
    return f"{n / 2**20:.1f} MiB"


def memory_line(found):
    return (
        f"JavaScript heap {mib(found['js_heap'])}, {found['wasm_memories']} WebAssembly memories "
        f"{mib(found['wasm_bytes'])}, renderers' RSS {mib(found['rss'])}"
    )


MACHINES_MADE = "return window.__inkMemories.length"


def seeks(driver, url, count):
    memory.watch_memories(driver)
    driver.set_script_timeout(300)
    driver.get(url)
    harness.take_page_hooks(driver)
    driver.execute_async_script(PLAY_TO_END)
    time.sleep(1)
    first = memory.page_memory(driver)
    made = driver.execute_script(MACHINES_MADE)
    memory.reset_peak_rss(driver)
    times = memory.seek_over(driver, count)
    peak = memory.peak_rss(driver)
    made = driver.execute_script(MACHINES_MADE) - made
    right_after = memory.page_memory(driver)
    time.sleep(3)
    settled = memory.page_memory(driver)
    return times, first, right_after, settled, peak, made


# The longest recording a player takes (hello.pen's samples over and over), in a player of its
# own: the milliseconds from seek() to "seeked" at its end, the first (from the finished
# picture) and then the next ones, each after a seek to its first sample.
SEEK_TO_THE_END = (
    memory.TIMED_SEEK
    + """
const done = arguments[arguments.length - 1];
(async () => {
    const m = await import(new URL("program-module.js", document.baseURI).href);
    const f = await m.programFacts("inkshow", new URL("inkshow.js", document.baseURI));
    const { headerBytes, countOffset, sampleBytes, samplesMax } = f.recording;
    const hello = new Uint8Array(await (await fetch("hello.pen")).arrayBuffer());
    const samples = hello.subarray(headerBytes);
    const long = new Uint8Array(headerBytes + samplesMax * sampleBytes);
    long.set(hello.subarray(0, headerBytes));
    for (let at = headerBytes; at < long.length; at += samples.length) {
        long.set(samples.subarray(0, Math.min(samples.length, long.length - at)), at);
    }
    new DataView(long.buffer).setUint32(countOffset, samplesMax, true);
    const element = document.createElement("div");
    document.body.prepend(element);
    const p = InkPlayer.create(long, element, {});
    await p.ready;
    await new Promise((resolve) => setTimeout(resolve, 1000)); // the finished picture shown
    const first = await timedSeek(p, samplesMax);
    const next = [];
    for (let i = 0; i < 7; i++) {
        await timedSeek(p, 1);
        next.push(await timedSeek(p, samplesMax));
    }
    done({ samples: samplesMax, first, next });
})().catch((e) => done(String(e)));
"""
)


def seek_to_the_end(driver, url):
    driver.set_script_timeout(120)
    driver.get(url)
    harness.take_page_hooks(driver)
    found = driver.execute_async_script(SEEK_TO_THE_END)
    if isinstance(found, str):
        raise RuntimeError(f"the seek to the end failed: {found}")
    return found


# The length of the share link of arguments[0] (a recording on the site), made by the page.
LINK = """
const [name, done] = [arguments[0], arguments[arguments.length - 1]];
(async () => {
    const { shareLink, LINK_CHARS_MAX } = await import(new URL("share-link.js", location.href));
    const bytes = new Uint8Array(await (await fetch(name)).arrayBuffer());
    const link = await shareLink(bytes, location.href);
    done([link.length, LINK_CHARS_MAX]);
})().catch((e) => done([-1, String(e)]));
"""


def link_length(driver, url, name):
    driver.get(url)
    return driver.execute_async_script(LINK, name)


def cpu_seconds(root):
    """CPU time used so far by process `root` and everything under it (the browser's)."""
    children, ticks = {}, {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(pid))
        ticks[int(pid)] = int(fields[11]) + int(fields[12])  # utime + stime
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        total += ticks.get(pid, 0)
        todo += children.get(pid, [])
    return total / os.sysconf("SC_CLK_TCK")


# The page's player played for a moment, then paused.
PLAY_AND_PAUSE = """
const done = arguments[arguments.length - 1];
const p = globalThis.inkPlayer;
p.ready.then(() => p.play()).then(() => new Promise((resolve) => setTimeout(resolve, 500)))
    .then(() => p.pause()).then(() => done(p.state), (e) => done(String(e)));
"""


def cpu_share(driver, url, seconds=10.0, then=None):
    driver.get(url)
    if then:
        harness.take_page_hooks(driver)
        driver.execute_async_script(then)
    time.sleep(3)  # started and settled (the maker in its menu)
    root = driver.service.process.pid
    before, t0 = cpu_seconds(root), time.time()
    time.sleep(seconds)
    after, t1 = cpu_seconds(root), time.time()
    return (after - before) / (t1 - t0)


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-web/site")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    server = harness.Site(site)
    downloads = tempfile.mkdtemp(prefix="ink-measure-")
    driver, profile = harness.start_browser(downloads)
    try:
        base = server.url
        print("page weight until the first picture (bytes):")
        for page in ("index.html", "player.html"):
            names, raw, packed = page_weight(driver, site, base, page)
            most = WEIGHT_MAX[page]
            print(
                f"  {page:12s} {len(names):2d} files, raw {raw:9,d}  gzip {packed:9,d} "
                f"(at most {most:,}: {goal(packed <= most)})"
            )
            print(f"    {' '.join(names)}")
        print("the offline worker's fetches after a first visit (bytes):")
        for page in ("player.html", "index.html"):
            files, raw, packed, twice, unchanged, examples = offline_fetches(site, page)
            print(
                f"  {page:12s} {len(files):2d} files, raw {raw:9,d}  gzip {packed:9,d}; "
                f"{examples} of examples/; {unchanged} asked again, unchanged; "
                f"sent twice: {' '.join(twice) or 'none'}"
            )
        maker = first_frame_ms(driver, base + "index.html")
        player = first_frame_ms(driver, base + "player.html?autoplay=1")
        print(f"navigation to first frame: maker {maker:.0f} ms, player (autoplay) {player:.0f} ms")
        slowed = first_visit_ms(driver, base + "player.html", THROTTLE_RATE)
        print(
            f"the player's first picture on a first visit, the CPU {THROTTLE_RATE}x slower: "
            f"{slowed:.0f} ms (at most {THROTTLED_FIRST_MS_MAX}: "
            f"{goal(slowed <= THROTTLED_FIRST_MS_MAX)})"
        )
        menu = cpu_share(driver, base + "index.html")
        poster = cpu_share(driver, base + "player.html")
        paused = cpu_share(driver, base + "player.html", then=PLAY_AND_PAUSE)
        idle = cpu_share(driver, "about:blank")
        print(
            "CPU of the browser (all its processes) in the maker's menu: "
            f"{100 * menu:.1f} % of a core; the player's finished picture {100 * poster:.1f} %, "
            f"paused {100 * paused:.1f} %; an empty page: {100 * idle:.1f} %"
        )
        total, frames, intervals = replay(driver, base + "player.html")
        played = (frames[-1] - frames[0]) / 1000
        expected = (total - 1) / RATE
        print(
            f"hello.pen at speed 1: {played:.3f} s from its first frame to its last, sampled "
            f"{expected:.3f} s: {100 * (played - expected) / expected:+.3f} %"
        )
        mean = statistics.mean(intervals)
        late = sorted(intervals)[int(0.99 * len(intervals))]
        print(
            f"frame pacing: {1000 / mean:.2f} frames per second, interval {mean:.2f} ms, "
            f"jitter (standard deviation) {statistics.pstdev(intervals):.2f} ms, "
            f"99th percentile {late:.2f} ms, longest {max(intervals):.2f} ms"
        )
        times, first, right_after, settled, peak, made = seeks(driver, base + "player.html", count)
        print(
            f"{count} seeks in hello.pen: mean {statistics.mean(times):.1f} ms, median "
            f"{statistics.median(times):.1f} ms, longest {max(times):.1f} ms"
        )
        print(f"  memory after the first play: {memory_line(first)}")
        print(f"  straight after {count} seeks:  {memory_line(right_after)}")
        print(f"  3 s later:                  {memory_line(settled)}")
        print(
            f"  during the seeks: renderers' peak RSS {mib(peak)}, "
            f"{mib(peak - first['rss'])} over where they started; {made} machines started"
        )
        end = seek_to_the_end(driver, base + "player.html")
        print(
            f"seek to the end of {end['samples']:,} samples: {end['first']:.0f} ms from the "
            f"finished picture, then median {statistics.median(end['next']):.0f} ms, longest "
            f"{max(end['next']):.0f} ms"
        )
        length, most = link_length(driver, base + "player.html", "hello.pen")
        print(f"share link of hello.pen: {length:,} characters (a link may have {most:,})")
    finally:
        driver.quit()
        server.close()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(downloads, ignore_errors=True)


if __name__ == "__main__":
    main()
