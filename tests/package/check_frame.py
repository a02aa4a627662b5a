"""Checks the last frame of tests/package/hello.cpp: check_frame.py FRAME.png (Debian's python3).

The frame is the indexed PNG the headless host writes (INK_LAST_FRAME): a backdrop of colour 1,
the panel of colour 4 with white text on it, and the pen sprite at (300, 200).
"""

import sys

from PIL import Image


def main():
    frame = Image.open(sys.argv[1])
    problems = []
    if frame.mode != "P" or frame.size != (640, 480):
        sys.exit(f"{sys.argv[1]}: a {frame.mode} picture of {frame.size}, not 640 x 480 indexed")
    px = frame.load()

    def count(x0, y0, x1, y1, colour):
        return sum(px[x, y] == colour for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))

    if px[5, 5] != 1 or px[630, 470] != 1:
        problems.append("the backdrop is not colour 1")
    if px[25, 25] != 4 or px[215, 115] != 4:
        problems.append("the panel is not colour 4")
    # "안녕 42": two Hangul glyphs and three Latin ones, from (40, 60), in white.
    if count(40, 60, 71, 75, 15) < 30:
        problems.append("no Korean text where it was drawn")
    if count(80, 60, 103, 75, 15) < 10:
        problems.append("no Latin text where it was drawn")
    if count(300, 200, 331, 231, 1) == 32 * 32:
        problems.append("no pen sprite at (300, 200)")
    if problems:
        sys.exit(f"{sys.argv[1]}: " + "; ".join(problems))


if __name__ == "__main__":
    main()
