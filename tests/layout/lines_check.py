#!/usr/bin/env python3
"""Checks of `lorvasil-headless lines`.

  lines_check.py fixtures TOOL FOLDER [--rebaseline]
      runs every FOLDER/*.args (the command's arguments, one per line) and
      compares what it prints with FOLDER/*.expected; --rebaseline writes the
      expectations instead.
  lines_check.py greedy TOOL FONTFILE
      breaks texts with a greedy breaker written here over the extents that
      `lorvasil-headless text` prints for the same font file, at several
      widths, alignments and floats, and compares the lines with `lines`.
  lines_check.py large TOOL
      one word of 1 MB and 1 MB of words through `lines --file` must end
      within seconds.
"""
import os
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60


def run(tool, args):
    p = subprocess.run([tool] + args, capture_output=True, timeout=TIMEOUT)
    out = p.stdout.decode("utf-8")
    if p.returncode != 0:
        out += "stderr: " + p.stderr.decode("utf-8", "replace") + "status: %d\n" % p.returncode
    return out


def check_fixtures(tool, folder, rebaseline):
    failures = 0
    names = sorted(n for n in os.listdir(folder) if n.endswith(".args"))
    for name in names:
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as f:
            args = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
        args = [a.replace("@FIXTURES@", folder) for a in args]
        got = run(tool, ["lines"] + args)
        expected_path = path[:-5] + ".expected"
        if rebaseline:
            with open(expected_path, "w", encoding="utf-8") as f:
                f.write(got)
            continue
        with open(expected_path, encoding="utf-8") as f:
            want = f.read()
        if got != want:
            failures += 1
            print("FAIL %s\n--- expected\n%s--- got\n%s" % (name, want, got))
    print("%d fixtures, %d failures" % (len(names), failures))
    return 1 if failures else 0


def extents(tool, font, size, text):
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.run([tool, "text", text, "--font", font, "--size", str(size),
                            os.path.join(tmp, "t.png")], capture_output=True, timeout=TIMEOUT, check=True)
    return [0] + [int(v) for v in p.stdout.decode().split()]


def is_break(c):
    return c in " \t-" or ord(c) >= 256


def quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def greedy(text, ext, width, align, floats, line_height):
    """The lines a greedy breaker makes: each line takes the longest prefix
    that ends at a break opportunity and fits (before a space or tab, which
    is dropped; after a hyphen or a character of 256 or above).  The floats
    are placed in order at row 0, each at the first row with room for it,
    and take inclusive columns: a line or float beside a left float starts
    on its last column, and beside a right float ends on its first."""
    placed = []  # (side, edge, top, bottom)

    def beside(y):
        lefts = [f for f in placed if f[0] == "left" and f[2] <= y <= f[3]]
        rights = [f for f in placed if f[0] == "right" and f[2] <= y <= f[3]]
        return (max(lefts, key=lambda f: f[1]) if lefts else None,
                min(rights, key=lambda f: f[1]) if rights else None)

    def edges(y):
        lf, rf = beside(y)
        return (max(0, lf[1]) if lf else 0), (min(width - 1, rf[1]) if rf else width - 1)

    def next_y_with_width(y, need):
        while True:
            lf, rf = beside(y)
            if not lf and not rf:
                return y
            if (rf[1] if rf else width - 1) - (lf[1] if lf else 0) >= need:
                return y
            y = min(f[3] for f in (lf, rf) if f) + 1

    float_lines = []
    for side, w, h in floats:
        y1 = next_y_with_width(0, w)
        left, right = edges(y1)
        x = left if side == "left" else max(right - w + 1, 0)
        placed.append((side, x + w - 1 if side == "left" else x, y1, y1 + h - 1))
        float_lines.append("float %d %d %d %d" % (x, y1, w, h))

    def piece(a, b):
        return ext[b] - ext[a] + 2 if b > a else 0

    out = []
    y, i, n = 0, 0, len(text)
    breaks = [j for j, c in enumerate(text) if is_break(c)]
    while i < n:
        left, right = edges(y)
        avail = right - left + 1
        if piece(i, n) <= avail:
            end, nxt = n, n
        else:
            fits = None
            for j in breaks:
                if j < i:
                    continue
                part = piece(i, j) if text[j] in " \t" else piece(i, j + 1)
                if part <= avail:
                    fits = j
            if fits is not None:
                j = fits
                end, nxt = (j, j + 1) if text[j] in " \t" else (j + 1, j + 1)
                if end == i:  # a leading space dropped: the rest stays on this line
                    i = nxt
                    continue
            else:
                first = next((j for j in breaks if j >= i), None)
                need = piece(i, first) if first is not None else piece(i, n)
                y2 = next_y_with_width(y, need)
                if y2 != y:
                    y = y2
                    continue
                if first is None:
                    end, nxt = n, n
                elif text[first] in " \t":
                    end, nxt = (first, first + 1)
                else:
                    end, nxt = (first + 1, first + 1)
        w = piece(i, end)
        rem = avail - w
        x = {"left": left, "center": left + rem // 2, "right": left + rem}[align]
        x = max(x, left)
        if end > i:
            out.append("run %d %d %d %d %s" % (x, y, w, line_height, quote(text[i:end])))
        y += line_height
        i = nxt
    return float_lines + out


TEXTS = [
    "The quick brown fox jumps over the lazy dog; a well-known pangram, co-operative and re-entrant.",
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
    "labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation.",
    "Averyveryveryverylongwordthatcannotfitanywhere and then short words follow it here.",
    "Mixed \u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3068 English words, tab\there and--double hyphens.",
]


def check_greedy(tool, font):
    failures = cases = 0
    for text in TEXTS:
        ext = extents(tool, font, 8, text)
        for width in (40, 97, 160, 240, 333):
            for align in ("left", "center", "right"):
                for floats in ([], [("left", 30, 25)], [("right", 45, 40)],
                               [("left", 20, 60), ("right", 25, 12)],
                               [("left", 30, 10), ("left", 15, 30), ("right", 10, 50)]):
                    args = ["lines", "--font", "Times", "--font-file", font, "--size", "8",
                            "--width", str(width), "--align", align]
                    for side, w, h in floats:
                        args += ["--float", "%s:%dx%d" % (side, w, h)]
                    got = run(tool, args + [text]).splitlines()
                    runs = [line for line in got if line.startswith(("run ", "float "))]
                    texts = [line for line in runs if line.startswith("run ")]
                    line_height = int(texts[0].split()[4]) if texts else 0
                    want = greedy(text, ext, width, align, floats, line_height)
                    cases += 1
                    if runs != want:
                        failures += 1
                        if failures <= 5:
                            print("FAIL width %d %s %s %s\n--- greedy\n%s\n--- lines\n%s" %
                                  (width, align, floats, quote(text), "\n".join(want), "\n".join(runs)))
    # The picture is as wide as the flow and as high as its lines.
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "lines.png")
        got = run(tool, ["lines", "--font-file", font, "--width", "97", "--png", png, TEXTS[0]])
        height = int(got.splitlines()[-1].split()[1])
        with open(png, "rb") as f:
            head = f.read(24)
        size = (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big"))
        cases += 1
        if head[:8] != b"\x89PNG\r\n\x1a\n" or size != (97, height):
            failures += 1
            print("FAIL png size %s, want %s" % (size, (97, height)))
    print("%d greedy cases, %d failures" % (cases, failures))
    return 1 if failures else 0


def check_large(tool):
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        word = os.path.join(tmp, "word.txt")
        with open(word, "w") as f:
            f.write("x" * (1 << 20))
        words = os.path.join(tmp, "words.txt")
        pieces = ["alpha", "be", "gamma-ray", "delta", "e", "zeta", "\u3042\u3044", "kappa"]
        with open(words, "w", encoding="utf-8") as f:
            size = 0
            k = 0
            while size < (1 << 20):
                p = pieces[k % len(pieces)] + " "
                f.write(p)
                size += len(p.encode())
                k += 1
        for path, want_lines in ((word, 1), (words, None)):
            start = time.monotonic()
            out = run(tool, ["lines", "--width", "240", "--file", path])
            took = time.monotonic() - start
            lines = [line for line in out.splitlines() if line.startswith("run ")]
            ok = took < 10 and "status" not in out and (want_lines is None or len(lines) == want_lines)
            if want_lines is None:
                ok = ok and len(lines) > 10000
            print("%s: %d runs in %.2f s %s" % (os.path.basename(path), len(lines), took, "ok" if ok else "FAIL"))
            failures += 0 if ok else 1
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "fixtures":
        return check_fixtures(argv[2], argv[3], "--rebaseline" in argv[4:])
    if len(argv) == 4 and argv[1] == "greedy":
        return check_greedy(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "large":
        return check_large(argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
