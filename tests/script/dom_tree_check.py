#!/usr/bin/env python3
"""Checks the element tree and the live collections page scripts see against
the tree Python's own html.parser builds from the same page (one without
implied elements): document.all (tag, parent tag through parentNode, the
element tags of childNodes), images, anchors, forms, each table's rows, each
row's cells, each select's options and getElementsByName, by length and by
the tag of every index; then the same after a script has taken elements out
(innerHTML emptied, an option assigned null) and put others in, the Python
tree changed the same way; and, given a frameset page, the window's frames."""
import json
import os
import subprocess
import sys
from html.parser import HTMLParser
from urllib.parse import urlsplit

VOID = {"img", "input", "br", "hr", "meta", "link"}


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children = tag, dict(attrs), parent, []


class Tree(HTMLParser):
    """The elements below BODY (text is left out)."""

    def __init__(self, root=None):
        super().__init__()
        self.body = root
        self.stack = [root] if root else []

    def handle_starttag(self, tag, attrs):
        if tag == "body" and not self.body:
            self.body = Node("body", attrs, None)
            self.stack = [self.body]
            return
        if not self.stack:
            return
        node = Node(tag, attrs, self.stack[-1])
        self.stack[-1].children.append(node)
        if tag not in VOID:
            self.stack.append(node)

    def handle_endtag(self, tag):
        if tag != "body" and tag not in VOID and len(self.stack) > 1:
            self.stack.pop()


def preorder(node):
    for child in node.children:
        yield child
        yield from preorder(child)


def by_id(body, ident):
    return next(n for n in preorder(body) if n.attrs.get("id") == ident)


def expected_snapshot(body):
    everything = [body] + list(preorder(body))
    of = lambda tag, root: [n.tag for n in preorder(root) if n.tag == tag]
    snap = {
        "all": [[n.tag, n.parent.tag if n.parent else None, [c.tag for c in n.children]] for n in everything],
        "images": of("img", body),
        "anchors": of("a", body),
        "forms": of("form", body),
        "rows": [[n.attrs.get("id"), of("tr", n)] for n in everything if n.tag == "table"],
        "cells": [[n.attrs.get("id"), [c.tag for c in preorder(n) if c.tag in ("td", "th")]]
                  for n in everything if n.tag == "tr"],
        "options": [[n.attrs.get("id"), [o.attrs.get("id") for o in preorder(n) if o.tag == "option"]]
                    for n in everything if n.tag == "select"],
        "byname": [n.tag for n in everything if n.attrs.get("name", "").lower() == "n2"],
    }
    return snap


SNAPSHOT = """
function tag(e) { return e ? e.nodeName.toLowerCase() : null; }
function tags(c) { var out = []; for (var i = 0; i < c.length; i++) out.push(tag(c[i])); return out; }
function snapshot() {
  var all = [];
  for (var i = 0; i < document.all.length; i++) {
    var e = document.all[i], kids = [];
    for (var k = 0; k < e.childNodes.length; k++) if (e.childNodes[k].nodeType == 1) kids.push(tag(e.childNodes[k]));
    all.push([tag(e), tag(e.parentNode), kids]);
  }
  var rows = [], cells = [], options = [];
  for (var i = 0; i < document.all.length; i++) {
    var e = document.all[i];
    if (e.nodeName == "TABLE") rows.push([e.id || null, tags(e.rows)]);
    if (e.nodeName == "TR") cells.push([e.id || null, tags(e.cells)]);
    if (e.nodeName == "SELECT") {
      var values = [];
      for (var k = 0; k < e.options.length; k++) values.push(e.options[k].id || null);
      options.push([e.id || null, values]);
    }
  }
  return JSON.stringify({all: all, images: tags(document.images), anchors: tags(document.anchors),
    forms: tags(document.forms), rows: rows, cells: cells, options: options,
    byname: tags(document.getElementsByName("N2"))});
}
snapshot()
"""

CHANGES = """
document.getElementById("a").innerHTML = "";
document.getElementById("r2").innerHTML = "<td><img src='w.png'></td><th>w</th>";
document.f.s.options[0] = null;
snapshot()
"""


def change_python_tree(body):
    by_id(body, "a").children = []
    row = by_id(body, "r2")
    fragment = Tree(Node("tr", {}, None))
    fragment.feed("<td><img src='w.png'></td><th>w</th>")
    row.children = fragment.body.children
    for child in row.children:
        child.parent = row
    select = next(n for n in preorder(body) if n.tag == "select")
    select.children.remove(next(n for n in select.children if n.tag == "option"))


def results(out):
    lines = [l for l in out.split("\n") if l.startswith("result string ")]
    return [json.loads(json.loads(l[len("result string "):])) for l in lines]


def compare(label, got, want):
    failures = 0
    for key in want:
        if got.get(key) != want[key]:
            print("%s %s differs:\n ours   %s\n python %s" % (label, key, got.get(key), want[key]))
            failures += 1
    return failures


def check_location(tool, page):
    """The location's parts against urllib.parse.urlsplit of the same file:
    address, with a fragment and without."""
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
    # A compiled-in page: the document names its scheme "vrel:", the location "local:".
    out = subprocess.run([tool, "js", "local://home.html", "document.protocol + ' ' + location.protocol"],
                         capture_output=True, text=True, timeout=60)
    if 'result string "vrel: local:"' not in out.stdout:
        print("protocols of a local: page: %s" % out.stdout.split("\n")[0])
        failures += 1
    return failures


class Frames(HTMLParser):
    def __init__(self):
        super().__init__()
        self.names = []

    def handle_starttag(self, tag, attrs):
        if tag == "frame":
            self.names.append(dict(attrs).get("name"))


def check_frames(tool, page):
    """The window's frames of a frameset page: each index a window whose
    frame element is the n-th FRAME Python finds, by name."""
    parser = Frames()
    with open(page, encoding="utf-8") as f:
        parser.feed(f.read())
    script = ("var out = []; for (var i = 0; i < frames.length; i++)"
              " out.push(frames[i].frameElement.nodeName.toLowerCase() + ':' + frames[i].name);"
              "JSON.stringify([length, out, frames[frames.length] === null])")
    out = subprocess.run([tool, "js", page, script], capture_output=True, text=True, timeout=60)
    got = results(out.stdout)
    want = [len(parser.names), ["frame:%s" % n for n in parser.names], True]
    if not got or got[0] != want:
        print("frames: ours %s, python %s" % (got, want))
        return 1
    return 0


def main():
    tool, page = sys.argv[1], sys.argv[2]
    tree = Tree()
    with open(page, encoding="utf-8") as f:
        tree.feed(f.read())
    out = subprocess.run([tool, "js", page, SNAPSHOT, CHANGES], capture_output=True, text=True, timeout=60)
    got = results(out.stdout)
    if len(got) != 2:
        sys.exit("no result: " + out.stdout + out.stderr)
    failures = compare("before", got[0], expected_snapshot(tree.body))
    change_python_tree(tree.body)
    failures += compare("after", got[1], expected_snapshot(tree.body))
    failures += check_location(tool, page)
    if len(sys.argv) > 3:
        failures += check_frames(tool, sys.argv[3])
    print("dom tree checks: %d failed" % failures)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
