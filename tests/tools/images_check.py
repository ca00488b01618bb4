#!/usr/bin/env python3
"""Pages with pictures through `lorvasil-headless layout`, `png` and `keys`.

  images_check.py TOOL FOLDER [--rebaseline]

The pictures are made here, with the encoders of tools/make_images.py and a
GIF writer with a loop count, into a scratch folder beside a copy of each
page of FOLDER:

  wide.png, wide.gif  100 x 40, the left half red, the right half blue
  WIDE.PNG            not written: the same address in other letters
  anim.gif            20 x 20, three frames red, green, blue, shown twice
  broken.png          a PNG signature and nothing else

Each page is given to the tool as its file: address.  For each PAGE.html,
`layout` must print PAGE.layout; `png` must draw the
pixels listed for the page below (read back with the PNG reader of
tests/png_reader.py); for each PAGE.keys, every line is one `keys` run on a fresh page
(the words of the line) and the runs together must print PAGE.keys.out,
with the scratch folder written as DIR.  --rebaseline rewrites the .layout
and .keys.out files instead of comparing.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, ".."))
import png_reader  # noqa: E402
import make_images  # noqa: E402

RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
WHITE = (255, 255, 255)
# The placeholder's bevel: system colours 8 (top, left) and 7 (bottom,
# right), and the alt text in 8.
BEVEL_LIGHT = (0x60, 0x60, 0x60)
BEVEL_DARK = (0xA8, 0xA8, 0xA8)


def wide_pixels():
    return [RED if x < 50 else BLUE for y in range(40) for x in range(100)]


def gif_with_loops(width, height, frames, delay, loops):
    """make_images' GIF with its NETSCAPE loop count set."""
    data = bytearray(make_images.encode_gif(width, height, frames, delay))
    marker = b"NETSCAPE2.0\x03\x01"
    at = data.index(marker) + len(marker)
    data[at:at + 2] = struct.pack("<H", loops)
    return bytes(data)


def make_pictures(folder):
    with open(os.path.join(folder, "wide.png"), "wb") as f:
        f.write(make_images.encode_png(100, 40, wide_pixels()))
    with open(os.path.join(folder, "wide.gif"), "wb") as f:
        f.write(gif_with_loops(100, 40, [wide_pixels()], 0, 1))
    frames = [[c] * 400 for c in (RED, GREEN, BLUE)]
    with open(os.path.join(folder, "anim.gif"), "wb") as f:
        f.write(gif_with_loops(20, 20, frames, 10, 1))
    with open(os.path.join(folder, "broken.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")


def read_png(path):
    """(width, height, rows of RGB tuples) of the tool's PNG."""
    width, height, rows = png_reader.read_png(path)
    return width, height, [[tuple(row[3 * x:3 * x + 3]) for x in range(width)] for row in rows]


# Pixels each page's drawing must have: (x, y, colour), or (x0, y0, x1, y1,
# "text") for a rectangle holding pixels of the alt text colour.
PIXELS = {
    "sizes.html": [(0, 0, RED), (49, 39, RED), (50, 0, BLUE), (99, 39, BLUE), (100, 0, WHITE),
                   # width 50: 50 x 20, halves of 25
                   (24, 43, RED), (25, 43, BLUE), (49, 59, BLUE), (50, 50, WHITE),
                   # the picture again under its address in capitals
                   (0, 130, RED), (24, 139, BLUE), (25, 135, WHITE)],
    # hspace 10 and vspace 4: the box at 10 4 (its margins), the picture
    # inside its own spaces at 20 8; a negative space counts as none.
    "spaces.html": [(10, 4, WHITE), (19, 8, WHITE), (20, 8, RED), (119, 47, BLUE), (120, 20, WHITE),
                    (0, 56, RED), (99, 95, BLUE), (3, 96, WHITE), (4, 96, RED), (53, 115, BLUE)],
    # Sunken bevels, the alt text centred inside the first, none in the
    # second, the third drawn over its spaces too.
    "missing.html": [(0, 0, BEVEL_LIGHT), (40, 0, BEVEL_LIGHT), (0, 15, BEVEL_LIGHT),
                     (79, 29, BEVEL_DARK), (79, 15, BEVEL_DARK), (40, 29, BEVEL_DARK),
                     (2, 2, 77, 27, "text"),
                     (0, 30, BEVEL_LIGHT), (20, 40, WHITE), (39, 49, BEVEL_DARK),
                     (4, 50, BEVEL_LIGHT), (71, 73, BEVEL_DARK), (6, 52, 61, 71, "text")],
    "anim.html": [(0, 0, RED), (19, 19, RED), (20, 0, WHITE), (39, 39, RED)],
    # No frame with outline-style none; the port's frame (in its own colour,
    # blue on the screen) round the dotted one.
    "outline.html": [(0, 0, RED), (99, 39, BLUE), (0, 40, BLUE), (1, 41, RED), (40, 40, BLUE)],
    "percent.html": [(0, 0, RED), (29, 0, RED), (30, 0, BLUE), (59, 23, BLUE)],
}


def check_pixels(name, png):
    width, height, rows = read_png(png)
    problems = []
    for want in PIXELS.get(name, []):
        if len(want) == 3:
            x, y, colour = want
            got = rows[y][x] if 0 <= x < width and 0 <= y < height else None
            if got != colour:
                problems.append("pixel %d,%d is %s, not %s" % (x, y, got, colour))
        else:
            x0, y0, x1, y1, _ = want
            found = any(rows[y][x] == BEVEL_LIGHT for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                        if x < width and y < height)
            if not found:
                problems.append("no alt text pixels in %d,%d-%d,%d" % (x0, y0, x1, y1))
    return problems


def run(tool, args, folder):
    result = subprocess.run([tool] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=folder,
                            timeout=120)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(args), result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8")


def compare(expected_path, got, rebaseline):
    if rebaseline:
        with open(expected_path, "w", encoding="utf-8") as f:
            f.write(got)
        return []
    with open(expected_path, encoding="utf-8") as f:
        want = f.read()
    if want == got:
        return []
    return ["%s differs\n--- expected\n%s--- got\n%s" % (os.path.basename(expected_path), want, got)]


def main():
    tool, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rebaseline = "--rebaseline" in sys.argv[3:]
    failures = []
    scratch = tempfile.mkdtemp(prefix="lorvasil-images-")
    try:
        make_pictures(scratch)
        pages = sorted(n for n in os.listdir(folder) if n.endswith(".html"))
        for name in pages:
            shutil.copy(os.path.join(folder, name), scratch)
        for name in pages:
            # Given as its file: address, the page finds its pictures beside it.
            page = "file://" + os.path.join(os.path.realpath(scratch), name)
            stem = os.path.join(folder, name[:-len(".html")])
            got = run(tool, ["layout", page], scratch)
            failures += compare(stem + ".layout", got, rebaseline)
            png = os.path.join(scratch, name + ".png")
            run(tool, ["png", page, png], scratch)
            failures += ["%s: %s" % (name, p) for p in check_pixels(name, png)]
            if os.path.exists(stem + ".keys"):
                out = []
                with open(stem + ".keys", encoding="utf-8") as f:
                    for line in f:
                        words = line.split()
                        if words:
                            out.append(run(tool, ["keys", page] + words, scratch))
                got = "".join(out).replace(os.path.realpath(scratch), "DIR")
                failures += compare(stem + ".keys.out", got, rebaseline)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    print("%d pages, %d failures" % (len(pages), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
