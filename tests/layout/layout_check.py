#!/usr/bin/env python3
"""Checks of `lorvasil-headless layout` and `png`.

  layout_check.py fixtures TOOL FOLDER [--rebaseline]
      lays out every FOLDER/*.html at 240 and 800 pixels and compares what
      `layout` prints with FOLDER/NAME.240.expected and NAME.800.expected;
      --rebaseline writes the expectations instead (read the diff before
      committing them).
  layout_check.py sweep TOOL [--every N] [FOLDER]
      every HTML file under FOLDER (/usr/share/doc), or every Nth, at 240 and
      800: `layout` exits 0, a page with text (by Python's html.parser) lays
      out text runs, and in each box the text runs keep document order,
      lines do not overlap, and no run reaches past its box unless it has no
      break opportunity inside or does not wrap.
  layout_check.py bad TOOL
      pages made to hurt (deep nesting, huge words, many floats, negative
      margins) end within a bound, exit 0 and keep the invariants.
  layout_check.py png TOOL FOLDER
      `png` of a fixture: the file is an RGB PNG of the asked size whose
      pixels, decoded here with zlib, show the boxes' colours where `layout`
      puts the boxes.
"""
import concurrent.futures
import html.parser
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import png_reader  # noqa: E402

TIMEOUT = 120
WIDTHS = (240, 800)
LINE = re.compile(r'^( *)(\S+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)(.*)$')


def run(tool, args, timeout=TIMEOUT):
    p = subprocess.run([tool] + args, capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def layout(tool, page, width, timeout=TIMEOUT):
    return run(tool, ["layout", "--width", str(width), page], timeout)


# ---- fixtures ----

def check_fixtures(tool, folder, rebaseline):
    failures = 0
    names = sorted(n for n in os.listdir(folder) if n.endswith(".html"))
    for name in names:
        for width in WIDTHS:
            status, out, err = layout(tool, os.path.join(folder, name), width)
            if status != 0:
                out += "stderr: %sstatus: %d\n" % (err, status)
            expected = os.path.join(folder, "%s.%d.expected" % (name[:-5], width))
            if rebaseline:
                with open(expected, "w", encoding="utf-8") as f:
                    f.write(out)
                continue
            try:
                with open(expected, encoding="utf-8") as f:
                    want = f.read()
            except FileNotFoundError:
                want = "(no %s)\n" % os.path.basename(expected)
            if out != want:
                failures += 1
                print("FAIL %s at %d\n--- expected\n%s--- got\n%s" % (name, width, want, out))
    print("fixtures: %s" % ("all match" if not failures else "%d differ" % failures))
    return 1 if failures else 0


# ---- the invariants ----

def unquote(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"n": "\n", "t": "\t"}.get(n, n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse(out):
    """The dump as nodes {level, name, x, y, w, h, flags, text, children}."""
    root = {"level": -1, "children": []}
    stack = [root]
    for line in out.splitlines():
        m = LINE.match(line)
        if not m:
            raise ValueError("not a layout line: %r" % line)
        level = len(m.group(1)) // 2
        rest = m.group(7)
        text = None
        q = rest.find(' "')
        if m.group(2) == "text" and q >= 0:
            text = unquote(rest[q + 2:-1])
            rest = rest[:q]
        node = {"level": level, "name": m.group(2), "x": int(m.group(3)), "y": int(m.group(4)),
                "w": int(m.group(5)), "h": int(m.group(6)), "flags": rest.split(),
                "text": text, "children": []}
        while stack[-1]["level"] >= level:
            stack.pop()
        if stack[-1]["level"] != level - 1:
            raise ValueError("indent jumps at %r" % line)
        stack[-1]["children"].append(node)
        stack.append(node)
    return root["children"]


def has_break(text):
    """A break opportunity inside the text: a break character before its
    last character (a line may end after a hyphen, but one that ends the
    run gives no room inside it)."""
    return any(c in " \t-" or ord(c) >= 256 for c in text.strip(" \t")[:-1])


def check_box(box, problems, where):
    runs = [c for c in box["children"] if c["name"] == "text"]
    nowrap_box = "nowrap" in box["flags"]
    lines = []
    for run in runs:
        if lines and run["x"] >= lines[-1][-1]["x"] + lines[-1][-1]["w"] - 2 and \
                run["y"] < lines[-1][-1]["y"] + lines[-1][-1]["h"]:
            lines[-1].append(run)
        else:
            lines.append([run])
        right = box["x"] + box["w"]
        if run["x"] + run["w"] > right + 1 and "nowrap" not in run["flags"] and not nowrap_box \
                and has_break(run["text"] or "") and (run["text"] or "").strip():
            problems.append("%s: run %r ends at %d past its box %s ending at %d" %
                            (where, run["text"], run["x"] + run["w"], box["name"], right))
    for a, b in zip(lines, lines[1:]):
        top_b = min(r["y"] for r in b)
        bottom_a = max(r["y"] + r["h"] for r in a)
        start_a = min(r["y"] for r in a)
        if top_b < start_a:
            problems.append("%s: a line of %s starts above the line before it (%r at %d, %r at %d)" %
                            (where, box["name"], b[0]["text"], top_b, a[0]["text"], start_a))
        elif top_b < bottom_a - 2:
            problems.append("%s: lines of %s overlap (%r ends at %d, %r starts at %d)" %
                            (where, box["name"], a[0]["text"], bottom_a, b[0]["text"], top_b))
    for child in box["children"]:
        if child["name"] != "text":
            check_box(child, problems, where)


def invariants(out, where):
    problems = []
    for node in parse(out):
        check_box(node, problems, where)
    return problems


class VisibleText(html.parser.HTMLParser):
    """Whether a page has text outside SCRIPT, STYLE, TITLE and HEAD, by
    Python's own HTML parser."""

    HIDDEN = {"script", "style", "title", "head"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.hidden = 0
        self.found = False

    def handle_starttag(self, tag, attrs):
        if tag in self.HIDDEN:
            self.hidden += 1

    def handle_endtag(self, tag):
        if tag in self.HIDDEN and self.hidden:
            self.hidden -= 1

    def handle_data(self, data):
        if not self.hidden and data.strip():
            self.found = True


def has_visible_text(page):
    parser = VisibleText()
    with open(page, "rb") as f:
        parser.feed(f.read(1 << 16).decode("utf-8", "replace"))
    return parser.found


def check_page(tool, page, width, expect_text=False):
    try:
        status, out, err = layout(tool, page, width)
    except subprocess.TimeoutExpired:
        return ["%s at %d: no answer in %d s" % (page, width, TIMEOUT)]
    if status != 0:
        return ["%s at %d: status %d: %s" % (page, width, status, err.strip())]
    try:
        problems = invariants(out, "%s at %d" % (page, width))
    except ValueError as e:
        return ["%s at %d: %s" % (page, width, e)]
    if expect_text and "\n  text " not in out and " text " not in out and has_visible_text(page):
        problems.append("%s at %d: the page has text but no run was laid out" % (page, width))
    return problems


def check_pages(tool, pages):
    problems = []
    jobs = [(p, w) for p in pages for w in WIDTHS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for found in pool.map(lambda job: check_page(tool, *job, expect_text=True), jobs):
            problems += found
    for p in problems[:50]:
        print("FAIL " + p)
    print("%d pages at %s: %s" % (len(pages), "/".join(map(str, WIDTHS)),
                                  "invariants hold" if not problems else "%d problems" % len(problems)))
    return 1 if problems else 0


def sweep(tool, folder, every):
    pages = []
    for top, _, files in os.walk(folder):
        for name in files:
            if name.lower().endswith((".html", ".htm")):
                pages.append(os.path.join(top, name))
    pages.sort()
    pages = pages[::every]
    if not pages:
        print("no HTML files under %s" % folder)
        return 0
    return check_pages(tool, pages)


# ---- bad input ----

def bad_pages(folder):
    pages = {}
    pages["nested_divs"] = "<body>" + "<div>" * 10000 + "deep" + "</div>" * 10000
    pages["huge_word"] = "<body><p>" + "x" * (1 << 20) + "</p>"
    pages["many_words"] = "<body><p>" + "word " * ((1 << 20) // 5) + "</p>"
    pages["nested_floats"] = "<body>" + '<div style="float:left">f' * 2000 + "</div>" * 2000
    pages["floats_in_a_line"] = "<body><p>text " + \
        "".join('<span style="float:%s;width:3px;height:3px"></span>' % ("left" if i % 2 else "right")
                for i in range(100)) + " more text</p>"
    pages["negative_margins"] = "<body>" + "".join(
        '<div style="margin:-%dpx;height:5px">n</div>' % (i * 7) for i in range(200))
    pages["nested_tables"] = "<body>" + "<table><tr><td>" * 3000 + "cell"
    paths = []
    for name, html in sorted(pages.items()):
        path = os.path.join(folder, name + ".html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(html)
        paths.append(path)
    return paths


def check_bad(tool):
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for page in bad_pages(tmp):
            for width in WIDTHS:
                start = time.monotonic()
                problems = check_page(tool, page, width)
                spent = time.monotonic() - start
                name = os.path.basename(page)
                if problems:
                    failures += 1
                    for p in problems[:5]:
                        print("FAIL " + p)
                print("%s at %d: %.1f s" % (name, width, spent))
    return 1 if failures else 0


# ---- PNG ----

def read_png(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB PNG."""
    width, height, rows = png_reader.read_png(path)
    return width, height, [[tuple(row[i:i + 3]) for i in range(0, 3 * width, 3)] for row in rows]


def check_png(tool, folder):
    failures = 0
    page = os.path.join(folder, "margins.html")
    with tempfile.TemporaryDirectory() as tmp:
        for width in WIDTHS:
            out = os.path.join(tmp, "page.png")
            status, _, err = run(tool, ["png", "--width", str(width), page, out])
            if status != 0:
                print("FAIL png at %d: %s" % (width, err.strip()))
                failures += 1
                continue
            _, dump, _ = layout(tool, page, width)
            nodes = {}

            def index(node):
                for flag in node["flags"]:
                    if flag.startswith('id="'):
                        nodes[flag[4:-1]] = node
                for c in node["children"]:
                    index(c)
            for n in parse(dump):
                index(n)
            w, h, rows = read_png(out)
            body = parse(dump)[0]
            if w != width or h != body["h"]:
                print("FAIL png at %d: %d by %d, the page is %d by %d" % (width, w, h, width, body["h"]))
                failures += 1
                continue
            # Each coloured box's middle shows its background colour.
            for name, colour in (("first", (0xff, 0x88, 0x88)), ("second", (0x88, 0xff, 0x88)),
                                 ("after-empty", (0x88, 0x88, 0xff))):
                n = nodes[name]
                got = rows[n["y"] + n["h"] // 2][n["x"] + n["w"] // 2]
                if got != colour:
                    print("FAIL png at %d: %s shows %s, not %s" % (width, name, got, colour))
                    failures += 1
            if rows[h - 1][width - 1] != (255, 255, 255):
                print("FAIL png at %d: the page's corner is not white" % width)
                failures += 1
        # A page whose positioned boxes hang below the body: the picture
        # reaches the lowest of them, and what nothing paints is white.
        page = os.path.join(folder, "positioned.html")
        for width in WIDTHS:
            out = os.path.join(tmp, "positioned.png")
            status, _, err = run(tool, ["png", "--width", str(width), page, out])
            if status != 0:
                print("FAIL png at %d: %s" % (width, err.strip()))
                failures += 1
                continue
            _, dump, _ = layout(tool, page, width)
            bottoms = []

            def collect(node):
                if "position=fixed" not in node["flags"]:
                    bottoms.append(node["y"] + node["h"])
                    for c in node["children"]:
                        collect(c)
            for n in parse(dump):
                collect(n)
            w, h, rows = read_png(out)
            if (w, h) != (width, max(bottoms)):
                print("FAIL png at %d: %d by %d, the boxes reach %d" % (width, w, h, max(bottoms)))
                failures += 1
            elif rows[h - 2][2] != (255, 255, 255):
                print("FAIL png at %d: below the body the picture is %s" % (width, rows[h - 2][2]))
                failures += 1
    print("png: %s" % ("pixels match the layout" if not failures else "%d problems" % failures))
    return 1 if failures else 0


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    mode, tool = argv[1], argv[2]
    if mode == "fixtures":
        return check_fixtures(tool, argv[3], "--rebaseline" in argv[4:])
    if mode == "sweep":
        every, folder = 1, "/usr/share/doc"
        rest = argv[3:]
        if rest[:1] == ["--every"]:
            every = int(rest[1])
            rest = rest[2:]
        if rest:
            folder = rest[0]
        return sweep(tool, folder, every)
    if mode == "bad":
        return check_bad(tool)
    if mode == "png":
        return check_png(tool, argv[3])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
