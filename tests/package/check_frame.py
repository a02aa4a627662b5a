"""Compares a frame with a golden picture exactly: check_frame.py FRAME.png GOLDEN.png.

Both are indexed PNGs as the headless host writes them (Debian's python3): they must have the
same size, the same palette and the same colour index at every pixel.
"""

import sys

from PIL import Image


def indexed(path):
    picture = Image.open(path)
    if picture.mode != "P":
        sys.exit(f"{path}: a {picture.mode} picture, not an indexed one")
    return picture


def main():
    frame_path, golden_path = sys.argv[1:3]
    frame, golden = indexed(frame_path), indexed(golden_path)
    if frame.size != golden.size:
        sys.exit(f"{frame_path}: {frame.size}, golden {golden_path} {golden.size}")
    if frame.getpalette() != golden.getpalette():
        sys.exit(f"{frame_path}: the palette differs from {golden_path}")
    pixels, expected = frame.tobytes(), golden.tobytes()
    differing = [i for i in range(len(pixels)) if pixels[i] != expected[i]]
    if differing:
        first = differing[0]
        x, y = first % frame.size[0], first // frame.size[0]
        sys.exit(
            f"{frame_path}: {len(differing)} pixels differ from {golden_path}; first at "
            f"({x}, {y}): golden {expected[first]}, frame {pixels[first]}"
        )


if __name__ == "__main__":
    main()
