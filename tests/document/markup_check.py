#!/usr/bin/env python3
"""BODY's outer HTML against the tree it was written from, for every HTML
file under /usr/share/doc (or the files given):

- read back by Python's html.parser, it gives the tags, attribute values and
  text of `lorvasil-headless tree`'s dump, in order;
- built into a tree again, it gives the same dump (adjacent text nodes
  joined).

    markup_check.py TOOL [FILE...]
"""
import concurrent.futures
import html.parser
import pathlib
import re
import subprocess
import sys
import tempfile

LINE = re.compile(r'^( *)(#text "(.*)"|([A-Z0-9]+)(.*))$')
ATTR = re.compile(r' ([a-z0-9-]+|\?)="((?:[^"\\]|\\.)*)"')


def unquote(text):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


def body_dump(tool, path):
    out = subprocess.run([tool, "tree", str(path)], capture_output=True, timeout=120, check=True).stdout
    lines = out.decode("utf-8", "replace").split("\n")
    for i, line in enumerate(lines):
        if line == "BODY" or line.startswith("BODY "):
            return [l for l in lines[i:] if l]
    return []


def join_texts(lines):
    """The dump with adjacent text nodes of one parent joined: an element the
    engine does not keep (SUP, say) leaves its text beside its neighbour's,
    and written out the two read back as one."""
    out = []
    for line in lines:
        m = LINE.match(line)
        if m and m.group(3) is not None and out:
            prev = LINE.match(out[-1])
            if prev and prev.group(3) is not None and prev.group(1) == m.group(1):
                out[-1] = out[-1][:-1] + m.group(3) + '"'
                continue
        out.append(line)
    return out


def dump_events(lines):
    """(kind, value) pairs in document order: tags with their attribute
    values, and text (adjacent texts joined)."""
    events = []
    for line in lines:
        m = LINE.match(line)
        if not m:
            continue
        if m.group(3) is not None:
            text = unquote(m.group(3))
            if events and events[-1][0] == "text":
                events[-1] = ("text", events[-1][1] + text)
            else:
                events.append(("text", text))
        else:
            values = tuple(unquote(v) for _, v in ATTR.findall(m.group(5)))
            events.append(("tag", (m.group(4).lower(), values)))
    return events


class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.events = []
        self.raw = 0

    def handle_starttag(self, tag, attrs):
        self.events.append(("tag", (tag, tuple(v or "" for _, v in attrs))))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_data(self, data):
        if self.events and self.events[-1][0] == "text":
            self.events[-1] = ("text", self.events[-1][1] + data)
        else:
            self.events.append(("text", data))


def outer_html(tool, path):
    out = subprocess.run([tool, "html", str(path)], capture_output=True, timeout=120, check=True).stdout
    return out[:-1] if out.endswith(b"\n") else out


def check(tool, path, folder):
    """None when the page agrees (or is not a page), else the reason."""
    try:
        first = body_dump(tool, path)
        markup = outer_html(tool, path)
    except subprocess.CalledProcessError:
        return None
    reader = Reader()
    reader.feed(markup.decode("utf-8", "replace"))
    reader.close()
    want = dump_events(first)
    if reader.events != want:
        for i, (a, b) in enumerate(zip(want, reader.events)):
            if a != b:
                return f"{path}: html.parser differs at event {i}: tree {a!r} html {b!r}"
        return f"{path}: html.parser gives {len(reader.events)} events, the tree {len(want)}"
    again = pathlib.Path(folder) / (str(abs(hash(str(path)))) + ".html")
    again.write_bytes(markup)
    second = join_texts(body_dump(tool, again))
    first = join_texts(first)
    again.unlink()
    if second != first:
        for i, (a, b) in enumerate(zip(first, second)):
            if a != b:
                return f"{path}: rebuilt tree differs at line {i + 1}: {a!r} / {b!r}"
        return f"{path}: rebuilt tree has {len(second)} lines, the first {len(first)}"
    return None


def main():
    tool = sys.argv[1]
    files = [pathlib.Path(f) for f in sys.argv[2:]] or sorted(pathlib.Path("/usr/share/doc").rglob("*.html"))
    files = [f for f in files if f.is_file() and f.stat().st_size < 2_000_000]
    with tempfile.TemporaryDirectory() as folder:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda f: check(tool, f, folder), files))
    failed = [r for r in results if r]
    for reason in failed:
        print(reason)
    print(f"{len(files)} pages, {len(failed)} differ")
    return 1 if failed or not files else 0


if __name__ == "__main__":
    sys.exit(main())
