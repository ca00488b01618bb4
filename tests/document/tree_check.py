#!/usr/bin/env python3
"""Checks of `lorvasil-headless tree`.

  tree_check.py fixtures TOOL FOLDER
      builds the tree of every FOLDER/*.html at chunk sizes 1 and 8192 and
      compares the output with FOLDER/*.expected.
  tree_check.py hrefs TOOL [FILE...]
      builds the trees of large real pages (by default a page committed
      under tests/fixtures/real and HTML documentation that the packages of
      deps/debian-packages.txt install), pages under 1 MB also at chunk
      size 1, and checks that the runs agree and that the href values of the
      A elements are the ones Python's html.parser finds in the same file.
      A page that is missing is a failure naming its package.
"""
import html.parser
import os
import re
import subprocess
import sys

CHUNKS = [1, 8192]

HERE = os.path.dirname(os.path.abspath(__file__))
# page -> where it comes from
REAL_FILES = {
    os.path.join(HERE, "..", "fixtures", "real", "nodejs-fs.html"): "tests/fixtures/real",
    "/usr/share/doc/nettle-dev/nettle.html": "package nettle-dev",
    "/usr/share/doc/libpocketsphinx-dev/html/ps__lattice_8c_source.html":
        "package libpocketsphinx-dev",
    "/usr/share/doc/libxi-dev/inputlib.html": "package libxi-dev",
    "/usr/share/doc/valgrind/html/dist.news.html": "package valgrind",
}


def run_tree(tool, path, chunk):
    result = subprocess.run([tool, "tree", "--chunk", str(chunk), path],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if result.returncode != 0:
        raise RuntimeError("tree --chunk %d %s failed: %s" %
                           (chunk, path, result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8")


def check_fixtures(tool, folder):
    failures = 0
    names = sorted(n for n in os.listdir(folder) if n.endswith(".html"))
    for name in names:
        path = os.path.join(folder, name)
        with open(path[:-5] + ".expected", encoding="utf-8") as f:
            expected = f.read()
        for chunk in CHUNKS:
            got = run_tree(tool, path, chunk)
            if got != expected:
                failures += 1
                print("FAIL %s at chunk %d\n--- expected\n%s--- got\n%s" %
                      (name, chunk, expected, got))
    # Bad arguments are errors with a one-line message.
    for arguments in (["--chunk", "0", names[0]], ["--chunk"], [], [folder],
                      [os.path.join(folder, "no-such-file.html")]):
        result = subprocess.run([tool, "tree"] + [os.path.join(folder, a) if a == names[0] else a
                                                  for a in arguments],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        message = result.stderr.decode("utf-8", "replace")
        if result.returncode == 0 or result.stdout or message.count("\n") != 1:
            failures += 1
            print("FAIL tree %s: exit %d, stderr %r" % (" ".join(arguments), result.returncode,
                                                        message))
    print("%d fixtures, %d failures" % (len(names), failures))
    return 1 if failures else 0


ATTRIBUTE = re.compile(r' ([a-z-]+)="((?:[^"\\]|\\.)*)"')


def unquote(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)),
                  text)


def tree_hrefs(dump):
    hrefs = []
    for line in dump.splitlines():
        stripped = line.lstrip(" ")
        if stripped == "A" or stripped.startswith("A "):
            hrefs += [unquote(v) for n, v in ATTRIBUTE.findall(stripped) if n == "href"]
    return sorted(hrefs)


class AnchorParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            for name, value in attrs:
                if name == "href" and value is not None:
                    # Stored values lose their line breaks and surrounding
                    # white space.
                    self.hrefs.append(value.replace("\r", "").replace("\n", "").strip(" \t\f\v"))

    handle_startendtag = handle_starttag


def check_hrefs(tool, files):
    failures = 0
    for path in files:
        if not os.path.isfile(path):
            failures += 1
            print("FAIL %s is missing (from %s; see deps/debian-packages.txt)" %
                  (path, REAL_FILES.get(path, "the command line")))
            continue
        dump = run_tree(tool, path, 8192)
        # The chunk-size comparison character by character, for the pages
        # small enough to keep the check quick.
        if os.path.getsize(path) < (1 << 20) and run_tree(tool, path, 1) != dump:
            failures += 1
            print("FAIL %s: the tree depends on the chunk size" % path)
        parser = AnchorParser()
        with open(path, encoding="utf-8", errors="replace") as f:
            parser.feed(f.read())
        parser.close()
        ours = tree_hrefs(dump)
        theirs = sorted(parser.hrefs)
        if ours != theirs:
            failures += 1
            missing = sorted(set(theirs) - set(ours))[:5]
            extra = sorted(set(ours) - set(theirs))[:5]
            print("FAIL %s: %d hrefs, html.parser finds %d; missing %r, extra %r" %
                  (path, len(ours), len(theirs), missing, extra))
        else:
            print("ok %s: %d hrefs" % (path, len(ours)))
    return 1 if failures else 0


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "fixtures":
        return check_fixtures(sys.argv[2], sys.argv[3])
    if len(sys.argv) >= 3 and sys.argv[1] == "hrefs":
        return check_hrefs(sys.argv[2], sys.argv[3:] or list(REAL_FILES))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
