#!/usr/bin/env python3
"""Checks of `lorvasil-headless keys`.

  keys_check.py TOOL FOLDER
      loads FOLDER/links.html and types addresses with go= words, with the
      transcoding service off and on: each must load the address the
      typed-address rules give, and whatever went into the service's query
      must decode (urllib.parse.unquote) back to what was typed.
"""
import os
import re
import subprocess
import sys
from urllib.parse import unquote

SERVICE = "svc.example"
PREFIX = "http://" + SERVICE + "/gwt/n?u=http://"


def run(tool, args, transcoder):
    env = dict(os.environ)
    env["LORVASIL_TRANSCODER"] = transcoder
    # Every name the cases load resolves to the loopback address, where
    # nothing listens on port 80: the loads fail at once and stay local.
    resolve = []
    for name in ("www.example.com", "a.example", "b", "svc.example", "www.svc.example", "user"):
        resolve += ["--resolve", name + ":127.0.0.1"]
    return subprocess.run([tool, "keys"] + resolve + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env, timeout=120)


def typed(tool, page, text, transcoder):
    """The addresses loaded after typing the text."""
    result = run(tool, [page, "go=" + text], transcoder)
    if result.returncode != 0:
        raise RuntimeError("keys go=%r failed: %s" % (text, result.stderr.decode("utf-8", "replace")))
    lines = result.stdout.decode("utf-8").splitlines()
    after = lines[lines.index("key go=" + text) + 1:]
    return [re.fullmatch(r'navigate "(.*)"', line).group(1) for line in after if line.startswith("navigate ")]


# (text, service on, what must load: an address, "service:TAIL" for the
# service with the typed TAIL in its query, "direct" for anything that does
# not go through the service, or None for nothing at all)
CASES = [
    ("example", False, "http://www.example.com/"),
    ("example", True, "http://www.example.com/"),
    ("a.example", False, "http://a.example/"),
    ("a.example/x?a=1&b=2#f", True, "service:a.example/x?a=1&b=2#f"),
    ("http://a.example/p?q=%41+b&c", True, "service:a.example/p?q=%41+b&c"),
    ("http://a.example/\u00e9t\u00e9 x", True, "service:a.example/\u00e9t\u00e9 x"),
    ("https://a.example/?r=http://b", True, "https://a.example/?r=http://b"),
    ("https://a.example/?r=http://b", False, "https://a.example/?r=http://b"),
    ("http://svc.example/own", True, "http://svc.example/own"),
    ("http://www.svc.example/own", True, "http://www.svc.example/own"),
    ("file:///tmp", True, "file:///tmp"),
    ("file:///tmp", False, "file:///tmp"),
    ("http://user:secret@a.example/", True, "direct"),
    ("user:secret@a.example/", True, "direct"),
    ("", True, None),
    ("", False, None),
]


def main():
    tool, folder = sys.argv[1], os.path.abspath(sys.argv[2])
    page = os.path.join(folder, "links.html")
    failures = 0
    for text, service, want in CASES:
        loaded = typed(tool, page, text, SERVICE if service else "")
        ok = False
        if want is None:
            ok = loaded == []
        elif want == "direct":
            ok = len(loaded) == 1 and "gwt" not in loaded[0] and SERVICE not in loaded[0]
        elif want.startswith("service:"):
            ok = (len(loaded) == 1 and loaded[0].startswith(PREFIX)
                  and unquote(loaded[0][len(PREFIX):]) == want[len("service:"):]
                  and not re.search(r"[&#+ ]", loaded[0][len(PREFIX):]))
        else:
            ok = loaded == [want]
        if not ok:
            print("FAIL go=%r (service %s): loaded %r, wanted %r" % (text, service, loaded, want))
            failures += 1
    # An unknown word and an unreadable page are errors.
    for args in ([page, "FLY"], [os.path.join(folder, "missing.html"), "TAB"], [folder, "TAB"]):
        result = run(tool, args, "")
        if result.returncode == 0 or not result.stderr:
            print("FAIL %r should fail" % (args,))
            failures += 1
    # Every key word is taken.
    words = ["TAB", "RIGHT", "SHIFT+TAB", "LEFT", "UP", "DOWN", "CTRL+UP", "CTRL+DOWN", "CTRL+LEFT",
             "CTRL+RIGHT", "ENTER", "SPACE", "BACKSPACE", "a", "7"]
    result = run(tool, ["--width", "240", "--height", "268", page] + words, "")
    lines = result.stdout.decode("utf-8").splitlines()
    if result.returncode != 0 or [l for l in lines if l.startswith("key ")] != ["key " + w for w in words]:
        print("FAIL key words: %r %r" % (lines, result.stderr))
        failures += 1
    print("%d cases, %d failures" % (len(CASES) + 4, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
