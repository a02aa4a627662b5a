"""A long drawing as a person makes it, for measuring share links: an input script in which
inkcraft records about as many samples as asked for of strokes (smooth curves drawn at a
hand's changing pace, the pen lifted and carried to the next stroke, rests in between), and
the recording it saves.

    python3 tests/web/drawing.py INKCRAFT OUT.pen [SAMPLES [TREMOR]]"""

import math
import os
import random
import subprocess
import sys
import tempfile

STEP_MS = 17  # one pointer move a frame, as a mouse reports at 60 Hz
REST_MS = 800  # the pen rests before "q" ends the recording
RECORDING_STARTS_MS = 1300  # what the recording holds besides the budget (measured)
COUNTDOWN_MS = 6500


def _curve(points, t):
    """The Catmull-Rom curve through `points` at t in [0, len - 3]."""
    i = min(int(t), len(points) - 4)
    u = t - i
    p0, p1, p2, p3 = points[i : i + 4]

    def axis(k):
        return 0.5 * (
            2 * p1[k]
            + (p2[k] - p0[k]) * u
            + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * u * u
            + (3 * p1[k] - p0[k] - 3 * p2[k] + p3[k]) * u**3
        )

    return axis(0), axis(1)


def _glide(start, end, steps):
    """A hand's move from start to end: slow, fast, slow (minimum jerk)."""
    for s in range(1, steps + 1):
        u = s / steps
        f = 10 * u**3 - 15 * u**4 + 6 * u**5
        yield start[0] + (end[0] - start[0]) * f, start[1] + (end[1] - start[1]) * f


def drawing_script(name, samples, tremor=0.0, seed=7):
    """The lines of an input script that records about `samples` samples of drawing into
    `name`, the hand's tremor up to `tremor` pixels each way."""
    rng = random.Random(seed)
    lines = [
        "300 move 300 165",
        "+100 press left",
        "+50 release left",
        f"+300 type {name}",
        "+50 key Enter",
        f"+{COUNTDOWN_MS} move 320 240",
    ]
    budget = samples * 1000 / 60 - RECORDING_STARTS_MS - REST_MS
    at = (320.0, 240.0)
    shown = (320, 240)

    def move(p, lead=STEP_MS):
        nonlocal shown
        x = min(639, max(0, round(p[0] + rng.uniform(-tremor, tremor))))
        y = min(479, max(0, round(p[1] + rng.uniform(-tremor, tremor))))
        shown = (x, y)
        lines.append(f"+{lead} move {x} {y}")
        return lead

    while budget > 0:
        # A stroke: a few control points near each other, drawn at 60 to 240 pixels a second.
        cx, cy = rng.uniform(80, 560), rng.uniform(60, 420)
        points = [at] + [
            (cx + rng.uniform(-70, 70), cy + rng.uniform(-60, 60)) for _ in range(rng.randint(3, 6))
        ]
        points.append(points[-1])
        start = points[1]
        for p in _glide(at, start, rng.randint(12, 30)):
            budget -= move(p)
        lines.append("+60 press left")
        budget -= 60
        # Walked along the curve by its length, at a pace that swells and eases as a hand's.
        path = [_curve(points, 1 + k / 40) for k in range(40 * (len(points) - 3) + 1)]
        lengths = [0.0]
        for a, b in zip(path, path[1:]):
            lengths.append(lengths[-1] + math.dist(a, b))
        pace = rng.uniform(60, 240) / 1000 * STEP_MS  # pixels a step
        walked, k, last = 0.0, 0, start
        while walked < lengths[-1] and budget > 0:
            walked += pace * (0.55 + 0.45 * math.sin(walked / 35))
            while k < len(path) - 2 and lengths[k + 1] < walked:
                k += 1
            f = min(1.0, (walked - lengths[k]) / ((lengths[k + 1] - lengths[k]) or 1.0))
            last = (
                path[k][0] + (path[k + 1][0] - path[k][0]) * f,
                path[k][1] + (path[k + 1][1] - path[k][1]) * f,
            )
            budget -= move(last)
        lines.append("+40 release left")
        at = last
        rest = rng.choice((120, 200, 400, 700, 1200))
        lines.append(f"+{rest} move {shown[0]} {shown[1]}")
        budget -= 40 + rest
    lines += [
        f"+{round(max(50, REST_MS + budget))} key q",
        "+1500 move 300 245",
        "+100 press left",
        "+50 release left",
    ]
    # The menu's third button quits.
    lines += ["+500 move 300 325", "+100 press left", "+50 release left"]
    return lines


def record(inkcraft, out, samples=7200, tremor=0.0):
    """Records the drawing with `inkcraft` under the headless host into `out`."""
    name = "drawing.pen"
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "drawing.script")
        with open(script, "w") as f:
            f.write("\n".join(drawing_script(name, samples, tremor)) + "\n")
        env = {k: v for k, v in os.environ.items() if not k.startswith("INK_")}
        env.update(
            INK_HOST="headless",
            INK_RETRACE_HZ="60",
            INK_IDLE_TIMEOUT_MS="5000",
            INK_SCRIPT=script,
        )
        subprocess.run([inkcraft], cwd=work, env=env, check=True, timeout=120)
        with open(os.path.join(work, name), "rb") as f:
            data = f.read()
    with open(out, "wb") as f:
        f.write(data)
    return data


if __name__ == "__main__":
    args = sys.argv[1:]
    made = record(args[0], args[1], *(float(a) for a in args[2:4]))
    print(f"{sys.argv[2]}: {len(made)} bytes, {(len(made) - 53) // 9} samples")
