"""The committed frames of the headless rides (tests/main/golden/): a frame the
game wrote equals its committed one pixel for pixel, or, when the ride is
re-made on purpose, takes its place."""

import os
import shutil


def targa_pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    width, height = int.from_bytes(data[12:14], "little"), int.from_bytes(data[14:16], "little")
    offset = 18 + data[0]
    depth = data[16] // 8
    return width, height, [data[offset + i * depth:offset + (i + 1) * depth] for i in range(width * height)]


def compare_frame(check, golden, made, frame, name, remake, source):
    if remake:
        os.makedirs(os.path.dirname(golden), exist_ok=True)
        shutil.copyfile(made, golden)
        print("remade %s (frame %d)" % (os.path.relpath(golden, source), frame))
        return
    if not os.path.exists(golden):
        check(False, "frame %d: no committed %s (make it with --remake)" % (frame, golden))
        return
    w1, h1, a = targa_pixels(made)
    w2, h2, b = targa_pixels(golden)
    if (w1, h1) != (w2, h2):
        check(False, "frame %d (%s): %dx%d, the committed frame is %dx%d" % (frame, name, w1, h1, w2, h2))
        return
    wrong = sum(1 for p, q in zip(a, b) if p != q)
    check(wrong == 0, "frame %d (%s): %d of %d pixels differ from %s" % (frame, name, wrong, len(a), golden))
