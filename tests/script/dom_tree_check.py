#!/usr/bin/env python3
"""Checks the element tree page scripts see against the tree Python's own
html.parser builds from the same page (one without implied elements): for
document.all, images, anchors and forms the length and each member's tag,
and each member's parent tag and child count through parentNode and
childNodes (elements only)."""
import json
import subprocess
import sys
from html.parser import HTMLParser

VOID = {"img", "input", "br", "hr", "meta", "link"}


class Tree(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack = []
        self.order = []  # (tag, parent tag, element children) below BODY, pre-order
        self.in_body = False

    def handle_starttag(self, tag, attrs):
        if tag == "body":
            self.in_body = True
            self.stack = [["body", None, 0]]
            return
        if not self.in_body:
            return
        parent = self.stack[-1]
        parent[2] += 1
        node = [tag, parent[0], 0]
        self.order.append(node)
        if tag not in VOID:
            self.stack.append(node)

    def handle_endtag(self, tag):
        if self.in_body and tag != "body" and tag not in VOID and len(self.stack) > 1:
            self.stack.pop()


def check_location(tool, page):
    """The location's parts against urllib.parse.urlsplit of the same file:
    address, with a fragment and without."""
    import os
    from urllib.parse import urlsplit
    failures = 0
    base = "file://" + os.path.abspath(page)
    script = ("JSON.stringify([location.href, location.protocol, location.hostname, location.pathname,"
              " location.hash])")
    for address in (base, base + "#part2"):
        out = subprocess.run([tool, "js", address, script], capture_output=True, text=True, timeout=60)
        line = next((l for l in out.stdout.split("\n") if l.startswith("result string ")), None)
        got = json.loads(json.loads(line[len("result string "):])) if line else None
        parts = urlsplit(address)
        want = [address, parts.scheme + ":", parts.hostname or "", parts.path,
                "#" + parts.fragment if parts.fragment else ""]
        if got != want:
            print("location of %s: ours %s, urlsplit %s" % (address, got, want))
            failures += 1
    return failures


def main():
    tool, page = sys.argv[1], sys.argv[2]
    tree = Tree()
    with open(page, encoding="utf-8") as f:
        tree.feed(f.read())
    script = (
        "var out = [];"
        "function kids(e) { var n = 0; for (var i = 0; i < e.childNodes.length; i++)"
        "  if (e.childNodes[i].nodeType == 1) n++; return n; }"
        "for (var i = 0; i < document.all.length; i++) { var e = document.all[i];"
        "  if (e.nodeType == 1) out.push([e.nodeName.toLowerCase(), e.parentNode.nodeName.toLowerCase(), kids(e)]); }"
        "JSON.stringify({all: out, images: document.images.length, anchors: document.anchors.length,"
        " forms: document.forms.length, image_tags: [0, 1, 2].map(function (i) { return document.images[i] ? document.images[i].nodeName : null; })})"
    )
    out = subprocess.run([tool, "js", page, script], capture_output=True, text=True, timeout=60)
    line = next((l for l in out.stdout.split("\n") if l.startswith("result string ")), None)
    if line is None:
        sys.exit("no result: " + out.stdout + out.stderr)
    got = json.loads(json.loads(line[len("result string "):]))
    expected_all = [list(node) for node in tree.order]
    failures = 0
    if got["all"] != expected_all:
        print("all differs:\n ours   %s\n python %s" % (got["all"], expected_all))
        failures += 1
    counts = {"images": "img", "anchors": "a", "forms": "form"}
    for key, tag in counts.items():
        want = sum(1 for node in tree.order if node[0] == tag)
        if got[key] != want:
            print("%s: ours %d, python %d" % (key, got[key], want))
            failures += 1
    if got["image_tags"] != ["IMG", "IMG", "IMG"]:
        print("images by index: %s" % got["image_tags"])
        failures += 1
    failures += check_location(tool, page)
    print("dom tree checks: %d failed" % failures)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
