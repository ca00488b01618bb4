#!/usr/bin/env python3
"""Checks of frame pages through `lorvasil-headless tree`, `layout`, `png`
and `js`.

  frames_check.py TOOL FOLDER [--rebaseline]
      FOLDER is tests/fixtures/frames.  For each NAME.expected the tree of
      file://FOLDER/NAME.html must equal it, with the folder's path written
      as FOLDER; for each NAME.layout its layout must equal it.  The picture
      of a frame page must show each frame's border where its layout puts
      the frame, and the frame's document drawn inside.  Self-framing pages must stay within 100 frame documents and
      10 levels and end quickly; a quarantined frame must see itself as the
      top window; a page served over HTTP by Python's http.server on
      127.0.0.1 may frame HTTP pages but not file: or local: ones.
      --rebaseline rewrites the expected files instead of comparing.
"""
import http.server
import os
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import png_reader  # noqa: E402


def run(tool, args):
    started = time.monotonic()
    result = subprocess.run([tool] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    elapsed = time.monotonic() - started
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (args, result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8"), elapsed


def document_depths(tree):
    """The frame depth of every `document` line (1 for the top's frames)."""
    depths = []
    for line in tree.splitlines():
        match = re.match(r'( *)document "', line)
        if match:
            depths.append(len(match.group(1)))
    # Each level of frames adds at least 6 spaces of indent (FRAME, document,
    # BODY, FRAMESET ...): rank the distinct indents instead.
    ranks = {indent: rank + 1 for rank, indent in enumerate(sorted(set(depths)))}
    return [ranks[d] for d in depths]


def check_fixtures(tool, folder, rebaseline, failures):
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".expected"):
            continue
        page = name[:-len(".expected")] + ".html"
        tree, _ = run(tool, ["tree", "file://" + os.path.join(folder, page)])
        tree = tree.replace(folder, "FOLDER")
        path = os.path.join(folder, name)
        if rebaseline:
            with open(path, "w", encoding="utf-8") as out:
                out.write(tree)
            continue
        with open(path, encoding="utf-8") as expected_file:
            expected = expected_file.read()
        if tree != expected:
            failures.append("%s: the tree differs from %s:\n%s" % (page, name, tree))


def check_layouts(tool, folder, rebaseline, failures):
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".layout"):
            continue
        page = name[:-len(".layout")] + ".html"
        layout, _ = run(tool, ["layout", "file://" + os.path.join(folder, page)])
        path = os.path.join(folder, name)
        if rebaseline:
            with open(path, "w", encoding="utf-8") as out:
                out.write(layout)
            continue
        with open(path, encoding="utf-8") as expected_file:
            expected = expected_file.read()
        if layout != expected:
            failures.append("%s: the layout differs from %s:\n%s" % (page, name, layout))


def read_png(path):
    """Width, height and RGB rows (bytes) of the tool's PNG."""
    return png_reader.read_png(path)


def frame_boxes(layout):
    """(tag, x, y, w, h) of each frame box of the top document, whose
    corners are picture coordinates (a frame's own document is indented
    below it and left out)."""
    boxes, inner = [], None
    for line in layout.splitlines():
        indent = len(line) - len(line.lstrip(" "))
        if inner is not None and indent > inner:
            continue
        inner = None
        parts = line.split()
        if parts[0] in ("FRAME", "IFRAME"):
            boxes.append((parts[0],) + tuple(int(v) for v in parts[1:5]))
            inner = indent
    return boxes


# Light and dark edges of the frames' grey (0x808080) border, by the render
# context's stated rule: light (c + 720) / 4, dark c * 4 / 7.
GREY_LIGHT = ((128 + 720) // 4,) * 3
GREY_DARK = (128 * 4 // 7,) * 3


def check_pictures(tool, folder, failures):
    # page -> (border width, whether a page is shown) of each frame box in
    # layout order.
    cases = {"iframe.html": [(2, True)], "two.html": [(1, True), (0, True)],
             "three.html": [(1, True), (1, True), (1, False)],
             "nested.html": [(1, True), (1, True), (1, True)]}
    # Points between the frames, where the view's white background shows.
    gaps = {"two.html": [(72, 134)], "three.html": [(120, 61), (120, 214)],
            "nested.html": [(120, 67), (80, 150)]}
    for page, frames in cases.items():
        address = "file://" + os.path.join(folder, page)
        layout, _ = run(tool, ["layout", address])
        boxes = frame_boxes(layout)
        if len(boxes) != len(frames):
            failures.append("%s: frame boxes %s, expected %d" % (page, boxes, len(frames)))
            continue
        picture = os.path.join(os.environ.get("TMPDIR", "/tmp"), "frames_%d_%s.png" % (os.getpid(), page))
        run(tool, ["png", address, picture])
        try:
            width, height, rows = read_png(picture)
        finally:
            os.remove(picture)

        def pixel(x, y):
            return tuple(rows[y][3 * x:3 * x + 3])

        for px, py in gaps.get(page, []):
            if pixel(px, py) != (255, 255, 255):
                failures.append("%s: pixel %d,%d between the frames is %s, not the view's white"
                                % (page, px, py, pixel(px, py)))
        for (tag, x, y, w, h), (border, shown) in zip(boxes, frames):
            where = "%s: %s %d %d %d %d" % (page, tag, x, y, w, h)
            if x < 0 or y < 0 or x + w > width or y + h > height or w < 2 * border + 2 or h < 2 * border + 2:
                failures.append(where + ": outside the %dx%d picture or too small" % (width, height))
                continue
            middle_x, middle_y = x + w // 2, y + h // 2
            edges = [((x, middle_y), GREY_DARK), ((middle_x, y), GREY_DARK),
                     ((x + w - 1, middle_y), GREY_LIGHT), ((middle_x, y + h - 1), GREY_LIGHT)]
            for (px, py), colour in edges:
                seen = pixel(px, py)
                if border and seen != colour:
                    failures.append("%s: pixel %d,%d is %s, the border's %s" % (where, px, py, seen, colour))
                if not border and seen in (GREY_DARK, GREY_LIGHT):
                    failures.append("%s: pixel %d,%d shows a border the frame does not have" % (where, px, py))
            # The frame's document is drawn inside the border: some pixel
            # there is not the white of the empty page.
            inside = [pixel(px, py) for py in range(y + border, y + h - border)
                      for px in range(x + border, x + w - border)]
            drawn = not all(p == (255, 255, 255) for p in inside)
            if drawn != shown:
                failures.append(where + (": nothing drawn inside the frame" if shown else
                                         ": a frame that shows no page has something drawn"))


def check_bounded(tool, folder, failures):
    # page -> the frame documents expected (None: at most the cap).
    cases = {"self1.html": 9, "ping.html": 9, "self2.html": None, "self4.html": None}
    for page, expected in cases.items():
        tree, elapsed = run(tool, ["tree", "file://" + os.path.join(folder, page)])
        depths = document_depths(tree)
        if expected is not None and len(depths) != expected:
            failures.append("%s: %d frame documents, expected %d" % (page, len(depths), expected))
        if len(depths) > 100:
            failures.append("%s: %d frame documents, more than 100" % (page, len(depths)))
        if depths and max(depths) > 9:
            failures.append("%s: frames %d levels below the top" % (page, max(depths)))
        if elapsed > 10:
            failures.append("%s: took %.1f s" % (page, elapsed))


def check_quarantine(tool, folder, failures):
    out, _ = run(tool, ["js", "file://" + os.path.join(folder, "quarantine.html")])
    errors = [line for line in out.splitlines() if line.startswith("error ")]
    seen = sorted(re.search(r"Error: (.*)\"$", line).group(1) for line in errors)
    expected = sorted(["top false parent false frameElement set", "top true parent true frameElement none"])
    if seen != expected:
        failures.append("quarantine: the frames saw %s, expected %s" % (seen, expected))


class RemotePages(http.server.BaseHTTPRequestHandler):
    folder = ""

    def do_GET(self):
        if self.path == "/remote.html":
            body = ('<title>Remote</title><frameset cols="*,*,*">'
                    '<frame src="/served.html" name="served">'
                    '<frame src="file://%s/right.html" name="file">'
                    '<frame src="local://home.html" name="chrome"></frameset>' % self.folder)
        elif self.path == "/served.html":
            body = "<title>Served</title><p>from the server"
        else:
            self.send_error(404)
            return
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def check_remote(tool, folder, failures):
    RemotePages.folder = folder
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RemotePages)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        address = "http://127.0.0.1:%d/remote.html" % server.server_address[1]
        tree, _ = run(tool, ["tree", address])
    finally:
        server.shutdown()
        server.server_close()
    documents = re.findall(r'document "([^"]*)"', tree)
    if documents != ["http://127.0.0.1:%d/served.html" % server.server_address[1]]:
        failures.append("remote: frame documents %s, expected only the served one:\n%s" % (documents, tree))


def main():
    tool, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    rebaseline = "--rebaseline" in sys.argv[3:]
    failures = []
    check_fixtures(tool, folder, rebaseline, failures)
    check_layouts(tool, folder, rebaseline, failures)
    if not rebaseline:
        check_pictures(tool, folder, failures)
        check_bounded(tool, folder, failures)
        check_quarantine(tool, folder, failures)
        check_remote(tool, folder, failures)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
