#!/usr/bin/env python3
"""Checks of the BODY's box through `lorvasil-headless layout`, `png` and `keys`.

  body_check.py TOOL FOLDER
      the pages of FOLDER (tests/fixtures/body) at 240 and 800 pixels: a
      short page's body is the view's size and its bgcolor fills the whole
      picture (white with nobackground); the body's margins plus paddings,
      not its border, move the content; a page taller than the view is its
      content's height and drawn whole; lists indent by the list option and
      a nested list has no spacing or bottom margin; RIGHT moves the focus
      over the links (never to one without href, hidden or not displayed),
      speaking each text once, LEFT goes back, and ENTER follows the focused
      link with its address resolved against BASE.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layout_check import layout, parse, read_png, run  # noqa: E402

WIDTHS = (240, 800)
VIEW_HEIGHT = 268
LIST_INDENT = 42  # engine option 21, the list indent in pixels


def flatten(nodes):
    for node in nodes:
        yield node
        yield from flatten(node["children"])


def rgb(value):
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


class Checks:
    def __init__(self, tool, folder, work):
        self.tool, self.folder, self.work = tool, folder, work
        self.failures = 0

    def expect(self, ok, what):
        if not ok:
            self.failures += 1
            print("FAIL", what)

    def laid_out(self, name, width):
        status, out, err = layout(self.tool, os.path.join(self.folder, name), width)
        if status != 0:
            raise RuntimeError("layout %s at %d: %s" % (name, width, err))
        tree = parse(out)
        if len(tree) != 1 or tree[0]["name"] != "BODY":
            raise RuntimeError("layout %s does not start with one BODY: %s" % (name, out))
        return tree[0]

    def picture(self, name, width):
        out = os.path.join(self.work, "%s.%d.png" % (name, width))
        status, _, err = run(self.tool, ["png", "--width", str(width), os.path.join(self.folder, name),
                                         out])
        if status != 0:
            raise RuntimeError("png %s at %d: %s" % (name, width, err))
        return read_png(out)

    def background_fills(self, name, width, colour):
        """Every pixel outside the text runs is the colour."""
        body = self.laid_out(name, width)
        self.expect((body["x"], body["y"], body["w"], body["h"]) == (0, 0, width, VIEW_HEIGHT),
                    "%s at %d: BODY %r is not the view" % (name, width, body))
        w, h, rows = self.picture(name, width)
        self.expect((w, h) == (width, VIEW_HEIGHT), "%s at %d: picture %dx%d" % (name, width, w, h))
        runs = [n for n in flatten([body]) if n["name"] == "text"]
        wrong = 0
        for y in range(h):
            for x in range(w):
                if any(r["x"] <= x < r["x"] + r["w"] and r["y"] <= y < r["y"] + r["h"] for r in runs):
                    continue
                wrong += rows[y][x] != rgb(colour)
        self.expect(wrong == 0, "%s at %d: %d pixels outside the text are not %06x"
                    % (name, width, wrong, colour))

    def edges(self, width):
        body = self.laid_out("edges.html", width)
        run_ = next(n for n in flatten([body]) if n["name"] == "text")
        # margin 20 + padding 7 across, 12 + 5 down; the 9-pixel border does
        # not count and is not drawn.
        self.expect((run_["x"], run_["y"]) == (27, 17), "edges at %d: text at %d %d"
                    % (width, run_["x"], run_["y"]))
        w, h, rows = self.picture("edges.html", width)
        band = [rows[y][x] for y in range(h) for x in range(27)]
        self.expect(all(p == rgb(0xE0F0E0) for p in band),
                    "edges at %d: the strip left of the content is not the background" % width)

    def tall(self, width):
        body = self.laid_out("tall.html", width)
        last = [n for n in flatten([body]) if n["name"] == "P"][-1]
        self.expect(body["h"] > VIEW_HEIGHT and body["h"] == last["y"] + last["h"],
                    "tall at %d: BODY %d high, last paragraph ends at %d"
                    % (width, body["h"], last["y"] + last["h"]))
        w, h, rows = self.picture("tall.html", width)
        self.expect(h == body["h"], "tall at %d: picture %d high" % (width, h))
        self.expect(all(p == rgb(0xFFF0C0) for p in rows[h - 1]),
                    "tall at %d: the last row is not the background" % width)

    def lists(self, width):
        body = self.laid_out("lists.html", width)
        nodes = list(flatten([body]))
        by_id = {}
        for n in nodes:
            for flag in n["flags"]:
                if flag.startswith('id="'):
                    by_id[flag[4:-1]] = n
        before = nodes[1]
        outer, inner, after = by_id["outer"], by_id["inner"], by_id["after"]
        items = [n for n in outer["children"] if n["name"] == "LI"]
        where = "lists at %d" % width
        self.expect(outer["x"] == 0 and all(i["x"] == LIST_INDENT for i in items),
                    "%s: items not indented by %d: %r" % (where, LIST_INDENT, items))
        self.expect(inner["x"] == LIST_INDENT and inner["children"][0]["x"] == 2 * LIST_INDENT,
                    "%s: nested list not indented again" % where)
        self.expect(outer["y"] > before["y"] + before["h"], "%s: no spacing after the paragraph" % where)
        self.expect(after["y"] > outer["y"] + outer["h"], "%s: no bottom margin after the list" % where)
        two = items[1]
        two_text = next(n for n in two["children"] if n["name"] == "text")
        self.expect(inner["y"] == two_text["y"] + two_text["h"],
                    "%s: the nested list has spacing above it" % where)
        self.expect(items[2]["y"] == inner["y"] + inner["h"],
                    "%s: the nested list has a bottom margin" % where)

    def keys(self):
        page = os.path.join(self.folder, "links.html")
        status, out, err = run(self.tool, ["keys", "--resolve", "links.example:127.0.0.1", page,
                                           "RIGHT", "RIGHT", "RIGHT", "LEFT", "ENTER"])
        want = [
            'navigate "file://%s"' % page,
            "key RIGHT", 'speak "FORWARD"', 'speak "First link"', 'focus A href="first.html"',
            "key RIGHT", 'speak "FORWARD"', 'speak "Second link"', 'focus A href="sub/second.html"',
            "key RIGHT", 'speak "FORWARD"', 'speak "First link"', 'focus A href="first.html"',
            "key LEFT", 'speak "BACKWARD"', 'speak "Second link"', 'focus A href="sub/second.html"',
            "key ENTER", 'speak "ENTER"', 'navigate "http://links.example/dir/sub/second.html"',
        ]
        got = out.splitlines()
        self.expect(status == 0 and got[:len(want)] == want,
                    "keys over links.html:\n--- wanted\n%s\n--- got\n%s%s"
                    % ("\n".join(want), out, err))


def main(argv):
    tool, folder = argv[1], os.path.abspath(argv[2])
    with tempfile.TemporaryDirectory() as work:
        checks = Checks(tool, folder, work)
        for width in WIDTHS:
            checks.background_fills("short_bgcolor.html", width, 0x204080)
            checks.background_fills("nobackground.html", width, 0xFFFFFF)
            checks.edges(width)
            checks.tall(width)
            checks.lists(width)
        checks.keys()
    print("body: %s" % ("all hold" if not checks.failures else "%d failures" % checks.failures))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
