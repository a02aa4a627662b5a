"""Nothing the player does keeps memory: after 200 seeks and after many loops' restarts the
page holds what it held after its first play (within a fifth), seeks and restarts go on in the
machine that runs (they start no other), and a destroyed player's memory is let go of.

The loop stands for ten minutes of looping hello.pen at speed 1 (a restart every 20 s, thirty
restarts) many times over: a short cut of hello.pen, at the player's fastest speed with a short
idle limit, restarts three hundred times (ten times that) in about half a minute."""

import base64
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import memory  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HELLO = os.path.join(SOURCE, "examples", "hello.pen")
SEEKS = 200
RESTARTS = 300
SHORT_SAMPLES = 90
ALLOWED_GROWTH = 1.2

# Plays the page's player to its end at its fastest speed.
PLAY_TO_END = """
const done = arguments[arguments.length - 1];
const p = window.inkPlayer;
p.ready.then(async () => {
  p.addEventListener('ended', () => done(p.totalSamples), { once: true });
  await p.setSpeed(1000);
  await p.play();
});
"""

# The page's player replaced by one that loops the recording (base64 in arguments[0]) at its
# fastest, until it has started again arguments[1] times.
LOOP_MANY = """
const [data, restarts, done] = arguments;
const element = document.getElementById('player');
window.inkPlayer.destroy();
const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
const p = InkPlayer.create(bytes, element, { loop: true, speed: 1000, idleTimeLimit: 0.05 });
window.__looper = p;
let ended = 0;
p.addEventListener('error', (e) => done('error: ' + e.detail.message));
p.addEventListener('ended', () => {
  if (++ended === restarts) {
    p.pause().then(() => done(null));
  }
});
p.ready.then(() => p.play());
"""


@harness.chromium_only("the heap is measured through Chromium's debugger and renderer processes")
class PlayerMemoryTest(harness.BrowserTest):
    def measure(self, what, runs):
        """The page's memory once no more than `runs` WebAssembly memories are alive (runs that
        were let go of end, and are collected, within a few seconds)."""
        self.js("window.__said.length = 0;")  # the tests' own record of the player's events

        def settled():
            found = memory.page_memory(self.driver)
            return found if found["wasm_memories"] <= runs else None

        found = harness.wait_for(settled, 15, f"the runs let go of to be collected ({what})", 0.5)
        found["page"] = found["js_heap"] + found["wasm_bytes"]
        print(
            f"{what}: page {found['page'] / 2**20:.1f} MiB (JavaScript heap "
            f"{found['js_heap'] / 2**20:.2f} MiB, {found['wasm_memories']} WebAssembly "
            f"memories {found['wasm_bytes'] / 2**20:.0f} MiB), renderers' RSS "
            f"{found['rss'] / 2**20:.0f} MiB",
            file=sys.stderr,
        )
        return found

    def assertNoGrowth(self, base, now, what):
        for key in ("page", "rss"):
            self.assertLessEqual(
                now[key],
                base[key] * ALLOWED_GROWTH,
                f"{what}: {key} grew from {base[key]:,} to {now[key]:,} bytes",
            )

    def test_seeks_and_restarts_keep_nothing(self):
        memory.watch_memories(self.driver)
        self.driver.set_script_timeout(120)
        self.open("player.html?src=hello.pen")
        self.assertGreater(self.driver.execute_async_script(PLAY_TO_END), SHORT_SAMPLES)
        # The page's programs: inkshow's facts, and the run that played.
        first = self.measure("after the first play", 2)

        made = self.js("return window.__inkMemories.length")
        started = time.monotonic()
        memory.seek_over(self.driver, SEEKS)
        print(f"{SEEKS} seeks in {time.monotonic() - started:.1f} s", file=sys.stderr)
        self.assertNoGrowth(first, self.measure(f"after {SEEKS} seeks", 2), "the seeks")
        # Every seek goes on in the machine that played: none starts another.
        self.assertEqual(self.js("return window.__inkMemories.length"), made, "machines made")

        with open(HELLO, "rb") as f:
            hello = f.read()
        layout = self.layout()
        short = layout.with_count(hello[: layout.cut(SHORT_SAMPLES)], SHORT_SAMPLES)
        started = time.monotonic()
        problem = self.driver.execute_async_script(
            LOOP_MANY, base64.b64encode(short).decode(), RESTARTS
        )
        self.assertIsNone(problem)
        # The new player's one machine, in which it plays every time round.
        self.assertEqual(self.js("return window.__inkMemories.length"), made + 1, "machines made")
        print(f"{RESTARTS} restarts in {time.monotonic() - started:.1f} s", file=sys.stderr)
        # The destroyed player's run is gone too: only the looping one is left.
        self.assertNoGrowth(first, self.measure(f"after {RESTARTS} restarts", 2), "the loop")
        self.shot("after-the-loop")
        self.assertNoPageErrors()


if __name__ == "__main__":
    unittest.main()
