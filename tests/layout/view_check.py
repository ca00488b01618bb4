#!/usr/bin/env python3
"""Checks of `lorvasil-headless view`.

  view_check.py fixtures TOOL FOLDER [--rebaseline]
      runs every FOLDER/*.view and compares what it prints (stdout, then
      stderr and the exit status when it fails) with FOLDER/*.expected;
      --rebaseline writes the expectations instead.
  view_check.py pixels TOOL [SEED]
      a plain pixel model of dirty rectangles: random invalidations of a
      view, some scrolled, some outside it; after each batch every pixel
      invalidated inside the view must lie in some dirty rectangle, and no
      dirty rectangle may leave the view.
  view_check.py scripts TOOL [SEED]
      random scripts of nested views and boxes whose handlers delete other
      boxes (or themselves) in every kind of event, with random input,
      scrolling, locks, removals and page reading: each must run to its end
      (under the sanitizer build this finds any use of a deleted display).
"""
import os
import random
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expectations import check_expected  # noqa: E402



def run_view(tool, path):
    result = subprocess.run([tool, "view", path], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=120)
    out = result.stdout.decode("utf-8")
    if result.returncode != 0:
        out += "stderr: %s" % result.stderr.decode("utf-8")
        out += "status %d\n" % result.returncode
    return out


def check_fixtures(tool, folder, rebaseline):
    failures = 0
    names = sorted(n for n in os.listdir(folder) if n.endswith(".view"))
    for name in names:
        path = os.path.join(folder, name)
        expected_path = path[:-5] + ".expected"
        if not check_expected(expected_path, run_view(tool, path), rebaseline, name):
            failures += 1
    print("%d fixtures, %d failures" % (len(names), failures))
    return 1 if failures else 0


# The view, and a page three views tall.  Rectangles up to most of the view
# make the merge choose among all its ways: inside, union, and cutting the
# two rectangles against each other into one, two or three pieces.
WIDTH, HEIGHT = 320, 240
PAGE_HEIGHT = 3 * HEIGHT


class Grid:
    """One byte per pixel of the view (view coordinates)."""

    def __init__(self):
        self.cells = bytearray(WIDTH * HEIGHT)

    def mark(self, rect, view_top):
        left, top, right, bottom = rect
        left, right = max(left, 0), min(right, WIDTH - 1)
        top, bottom = max(top - view_top, 0), min(bottom - view_top, HEIGHT - 1)
        if left > right:
            return
        for y in range(top, bottom + 1):
            self.cells[y * WIDTH + left:y * WIDTH + right + 1] = b"\x01" * (right - left + 1)


def random_rect(rng, view_top):
    big = rng.random() < 0.5
    limit = 300 if big else 40
    left = rng.randrange(-60, WIDTH + 20)
    top = view_top + rng.randrange(-60, HEIGHT + 20)
    return (left, top, left + rng.randrange(0, limit), top + rng.randrange(0, limit))


def check_pixels(tool, seed):
    rng = random.Random(seed)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for trial in range(80):
            view_top = 0
            lines = ["view top - 0 0 %d %d" % (WIDTH - 1, HEIGHT - 1),
                     "box page top 0 0 %d %d" % (WIDTH - 1, PAGE_HEIGHT - 1),
                     "paint"]
            if rng.random() < 0.5:
                view_top = rng.randrange(0, PAGE_HEIGHT - HEIGHT + 1)
                lines += ["scroll 0 %d" % view_top, "paint"]
            view = (0, view_top, WIDTH - 1, view_top + HEIGHT - 1)
            wanted = Grid()
            for _ in range(rng.randrange(1, 30)):
                rect = random_rect(rng, view_top)
                lines.append("invalidate %d %d %d %d" % rect)
                wanted.mark(rect, view_top)
            lines.append("dirty")
            path = os.path.join(folder, "trial.view")
            with open(path, "w") as f:
                f.write("\n".join(lines) + "\n")
            out = run_view(tool, path).splitlines()
            dirty = [tuple(int(v) for v in line.split()[1:]) for line in out
                     if line.startswith("dirty ") and line != "dirty none"]
            covered = Grid()
            for rect in dirty:
                if not (rect[0] >= view[0] and rect[1] >= view[1] and
                        rect[2] <= view[2] and rect[3] <= view[3]):
                    failures += 1
                    print("trial %d: dirty rectangle %s leaves the view %s" % (trial, rect, view))
                covered.mark(rect, view_top)
            missing = sum(1 for w, c in zip(wanted.cells, covered.cells) if w and not c)
            if missing:
                failures += 1
                print("trial %d: %d invalidated pixels not dirty\n%s" %
                      (trial, missing, "\n".join(lines)))
    print("pixel model, seed %d: %d failures" % (seed, failures))
    return 1 if failures else 0


EVENT_TYPES = ["click", "dblclick", "keydown", "keypress", "keyup", "down", "move", "out",
               "over", "up", "focus", "unfocus"]


def random_script(rng):
    lines = ["view top - 0 0 199 149 mode=%d" % rng.randrange(5)]
    names, boxes = ["top"], []
    count = rng.randrange(1, 9)
    for i in range(count):
        parent = rng.choice(names)
        name = "n%d" % i
        left, top = rng.randrange(-20, 150), rng.randrange(-20, 200)
        rect = "%d %d %d %d" % (left, top, left + rng.randrange(150), top + rng.randrange(300))
        if parent != "top" and rng.random() < 0.2:
            lines.append("view %s %s %s mode=%d" % (name, parent, rect, rng.randrange(5)))
        else:
            options = [option for chance, option in (
                (0.3, "z=%d" % rng.randrange(-2, 3)), (0.2, "fixed"), (0.5, "focusable"),
                (0.1, "disabled"), (0.3, "caret=0,0,%d,%d" % (rng.randrange(20), rng.randrange(20))),
                (0.3, "text=w%d" % i), (0.3, "dies=%s" % rng.choice(EVENT_TYPES)),
                (0.6, "kills=%s:n%d" % (rng.choice(EVENT_TYPES),
                                        i if rng.random() < 0.4 else rng.randrange(count))))
                if rng.random() < chance]
            lines.append("box %s %s %s %s" % (name, parent, rect, " ".join(options)))
            boxes.append(name)
        names.append(name)
    for _ in range(rng.randrange(5, 60)):
        x, y = rng.randrange(-10, 210), rng.randrange(-10, 160)
        action = rng.randrange(14)
        if action < 4:
            lines.append("%s %d %d" % (rng.choice(["down", "move", "up", "hit"]), x, y))
        elif action == 4:
            lines.append("key %d" % rng.choice([13, 32, 65]))
        elif action == 5:
            lines.append("wait %d" % rng.choice([0, 100, 300, 301]))
        elif action == 6:
            lines.append(rng.choice(["paint", "dirty", "lock", "unlock", "speak-page"]))
        elif action == 7:
            lines.append("busy %d" % rng.randrange(2))
        elif action == 8:
            lines.append("scroll %d %d" % (rng.randrange(-50, 300), rng.randrange(-50, 600)))
        elif action == 9:
            lines.append("invalidate %d %d %d %d" % (x, y, x + rng.randrange(300), y + rng.randrange(300)))
        elif boxes:
            lines.append("%s %s" % (rng.choice(["focus", "invalidate", "remove"]), rng.choice(boxes)))
    return lines


def check_scripts(tool, seed, trials=150):
    rng = random.Random(seed)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "random.view")
        for trial in range(trials):
            lines = random_script(rng)
            with open(path, "w") as f:
                f.write("\n".join(lines) + "\n")
            result = subprocess.run([tool, "view", path], stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=120)
            message = result.stderr.decode("utf-8", "replace")
            # A line naming a box some handler has deleted is a script error.
            benign = result.returncode == 1 and message.count("\n") == 1 and (
                "no display named" in message or "is in no view" in message)
            if result.returncode != 0 and not benign:
                failures += 1
                print("trial %d: status %d\n%s\n%s" % (trial, result.returncode, message[:2000],
                                                        "\n".join(lines)))
    print("random scripts, seed %d: %d failures" % (seed, failures))
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "fixtures":
        return check_fixtures(argv[2], argv[3], "--rebaseline" in argv[4:])
    if len(argv) in (3, 4) and argv[1] == "scripts":
        return check_scripts(argv[2], int(argv[3]) if len(argv) == 4 else 7)
    if len(argv) in (3, 4) and argv[1] == "pixels":
        return check_pixels(argv[2], int(argv[3]) if len(argv) == 4 else 16)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
