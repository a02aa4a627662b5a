"""What a page holds in memory, read through the browser's debugging protocol after a garbage
collection: its JavaScript heap, the WebAssembly memories still alive (every run of a program
has one), and the resident size of the browser's renderer processes."""

import os

# Every WebAssembly memory the page makes, held weakly: those a garbage collection leaves are
# the ones something still holds. Installed before any script of the page runs.
WATCH_MEMORIES = """
window.__inkMemories = [];
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = function (...args) {
  return instantiate.apply(this, args).then((made) => {
    const instance = made.instance || made;
    for (const value of Object.values(instance.exports)) {
      if (value instanceof WebAssembly.Memory) window.__inkMemories.push(new WeakRef(value));
    }
    return made;
  });
};
"""

_LIVE_MEMORIES = """
const live = window.__inkMemories.map((r) => r.deref()).filter((m) => m);
return [live.length, live.reduce((sum, m) => sum + m.buffer.byteLength, 0)];
"""


def watch_memories(driver):
    """Has every page opened from now on keep track of its WebAssembly memories."""
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_MEMORIES})


def _descendants(root):
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(parent, []).append(int(pid))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo += children.get(pid, [])
    return found


def renderer_rss(driver):
    """Resident bytes of the browser's renderer processes (the pages' and their workers')."""
    return _renderers_sum(driver, "VmRSS")


def page_memory(driver):
    """{js_heap, wasm_memories, wasm_bytes, rss} of the open page, garbage collected first
    (the page opened after watch_memories)."""
    cdp = driver.execute_cdp_cmd
    cdp("HeapProfiler.enable", {})
    cdp("HeapProfiler.collectGarbage", {})
    cdp("Performance.enable", {})
    metrics = {m["name"]: m["value"] for m in cdp("Performance.getMetrics", {})["metrics"]}
    count, size = driver.execute_script(_LIVE_MEMORIES)
    return {
        "js_heap": int(metrics["JSHeapUsedSize"]),
        "wasm_memories": count,
        "wasm_bytes": size,
        "rss": renderer_rss(driver),
    }


# The page's player sought arguments[0] times over its recording, each time until it is there:
# the milliseconds of each, from seek() to its "seeked" (a string when something failed).
# A script's function: the milliseconds from player p's seek(k) to its "seeked" at k.
TIMED_SEEK = """
const timedSeek = async (p, k) => {
    const t0 = performance.now();
    const there = new Promise((resolve) => {
        const heard = (e) => {
            if (e.detail.sample !== k) return;
            p.removeEventListener("seeked", heard);
            resolve();
        };
        p.addEventListener("seeked", heard);
    });
    await p.seek(k);
    await there;
    return performance.now() - t0;
};
"""

_SEEK_OVER = (
    """
const [count, done] = arguments;
const p = globalThis.inkPlayer;
"""
    + TIMED_SEEK
    + """
(async () => {
    const times = [];
    for (let i = 0; i < count; i++) {
        times.push(await timedSeek(p, 1 + ((i * 7919) % (p.totalSamples - 1))));
    }
    done(times);
})().catch((e) => done(String(e)));
"""
)


def seek_over(driver, count):
    """Seeks the page's player `count` times over its recording; the milliseconds of each."""
    times = driver.execute_async_script(_SEEK_OVER, count)
    if isinstance(times, str):
        raise AssertionError(f"the seeks failed: {times}")
    return times


def _is_renderer(cmdline):
    """Whether a process's command line is a renderer's: Chromium's, or Firefox's web content."""
    words = cmdline.rstrip(b"\0").split(b"\0")
    return b"--type=renderer" in words or (b"-contentproc" in words and words[-1] == b"tab")


def _renderers(driver):
    """The pids of the browser's renderer processes."""
    found = []
    # Chromium under chromedriver; Firefox under its driving process.
    root = driver.node.process.pid if hasattr(driver, "node") else driver.service.process.pid
    for pid in _descendants(root):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if _is_renderer(f.read()):
                    found.append(pid)
        except OSError:
            continue
    return found


def _renderers_sum(driver, field):
    """A field of the renderers' /proc status (VmRSS, VmHWM), in bytes, summed."""
    total = 0
    for pid in _renderers(driver):
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith(field + ":"):
                        total += int(line.split()[1]) * 1024
        except OSError:
            continue
    return total


def reset_peak_rss(driver):
    """Starts the renderers' peak resident sizes afresh from what they hold now."""
    for pid in _renderers(driver):
        try:
            with open(f"/proc/{pid}/clear_refs", "w") as f:
                f.write("5")
        except OSError:
            continue


def peak_rss(driver):
    """The largest resident size each renderer has had since reset_peak_rss (or its start),
    summed: what the pages' most memory-hungry moment took."""
    return _renderers_sum(driver, "VmHWM")
