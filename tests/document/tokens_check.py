#!/usr/bin/env python3
"""Checks of `lorvasil-headless tokens`.

  tokens_check.py fixtures TOOL FOLDER [--rebaseline]
      (--rebaseline first writes each FOLDER/*.expected from the tool's
      output with the whole file at once; read the diff before committing)
      runs every FOLDER/*.html at several chunk sizes and compares the output,
      with neighbouring TEXT lines joined, with FOLDER/*.expected; the tags
      and attributes of each expected file are also compared with those of
      Python's html.parser where the two rule sets agree (see AGREEMENT).
  tokens_check.py realfiles TOOL [FILE...]
      tokenizes large real HTML files at chunk sizes 1 and 4096 and checks
      that both runs succeed and agree once TEXT lines are joined.  Without
      files, a page committed under tests/fixtures/real and HTML
      documentation that the packages of deps/debian-packages.txt install
      are used; a missing one is a failure naming its package.  The tags and
      attributes found are also compared with those of Python's html.parser,
      which agrees with this tokenizer on well-formed pages.
"""
import glob
import html
import html.parser
import os
import re
import subprocess
import sys

CHUNKS = [None, 1, 2, 3, 5, 16, 4096]

HERE = os.path.dirname(os.path.abspath(__file__))
# page -> where it comes from
REAL_FILES = {
    os.path.join(HERE, "..", "fixtures", "real", "nodejs-fs.html"): "tests/fixtures/real",
    "/usr/share/doc/libpocketsphinx-dev/html/pocketsphinx_8c_source.html":
        "package libpocketsphinx-dev",
    "/usr/share/doc/libpocketsphinx-dev/html/ps__lattice_8c_source.html":
        "package libpocketsphinx-dev",
    "/usr/share/doc/libxi-dev/inputlib.html": "package libxi-dev",
    "/usr/share/doc/nettle-dev/nettle.html": "package nettle-dev",
}


def run(tool, path, chunk):
    command = [tool, "tokens"]
    if chunk is not None:
        command += ["--chunk", str(chunk)]
    command.append(path)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                                  result.stderr.decode("utf-8", "replace")))
    return result.stdout


def join_text(output):
    """Joins neighbouring TEXT lines: only text runs may be cut differently."""
    lines = []
    for line in output.split(b"\n"):
        if line.startswith(b'TEXT "') and lines and lines[-1].startswith(b'TEXT "'):
            lines[-1] = lines[-1][:-1] + line[6:]
        else:
            lines.append(line)
    return b"\n".join(lines)


def first_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return "line %d:\n  expected %r\n  got      %r" % (i + 1, x, y)
    return "lengths differ: %d and %d lines" % (len(la), len(lb))


BAD_ARGUMENTS = [
    [],
    ["/nonexistent/page.html"],
    ["/"],
    ["--chunk"],
    ["--chunk", "0", "{fixture}"],
    ["--chunk", "-3", "{fixture}"],
    ["--chunk", "7x", "{fixture}"],
    ["--chunk", "99999999999", "{fixture}"],
    ["--bogus", "{fixture}"],
    ["{fixture}", "{fixture}"],
]


def check_bad_arguments(tool, fixture):
    """Bad input ends with a non-zero status and one line on stderr."""
    failures = 0
    for arguments in BAD_ARGUMENTS:
        command = [tool, "tokens"] + [a.replace("{fixture}", fixture) for a in arguments]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        message = result.stderr.decode("utf-8", "replace")
        if result.returncode == 0 or message.count("\n") != 1 or result.stdout:
            failures += 1
            print("FAIL %r: status %d, stderr %r" % (arguments, result.returncode, message))
    return failures


# Fixtures whose tags and attributes html.parser reads as this tokenizer
# does (None), or the rule of this tokenizer by which they differ.
AGREEMENT = {
    "comments_and_declarations": None,
    "empty": None,
    "end_lone_less": None,
    "end_open_comment": None,
    "end_open_tag": None,
    "end_script_prefix": None,
    "script_and_style": "a SCRIPT start closed by \"/>\" still begins script text",
    "text_and_tags": "a \"<\" inside a tag ends the tag",
    "utf8": "a tag name may begin with any letter, not only an ASCII one",
}


def check_with_parser(path, expected):
    """A failure line for a fixture that does not match its AGREEMENT entry."""
    name = os.path.basename(path)[:-5]
    if name not in AGREEMENT:
        return "not in AGREEMENT (say whether html.parser agrees, or the rule where it does not)"
    difference = compare_with_python(path, expected)
    if AGREEMENT[name] is None and difference:
        return "html.parser disagrees: " + difference
    if AGREEMENT[name] is not None and not difference:
        return "now agrees with html.parser; drop its rule (%s)" % AGREEMENT[name]
    return None


def check_fixtures(tool, folder, rebaseline=False):
    failures = 0
    fixtures = sorted(glob.glob(os.path.join(folder, "*.html")))
    if not fixtures:
        print("no fixtures in", folder)
        return 1
    for path in fixtures:
        if rebaseline:
            with open(path[:-5] + ".expected", "wb") as f:
                f.write(run(tool, path, None))
        with open(path[:-5] + ".expected", "rb") as f:
            expected = join_text(f.read())
        for chunk in CHUNKS:
            got = join_text(run(tool, path, chunk))
            if got != expected:
                failures += 1
                print("FAIL %s at chunk %s: %s" % (os.path.basename(path), chunk,
                                                   first_difference(expected, got)))
        difference = check_with_parser(path, expected)
        if difference:
            failures += 1
            print("FAIL %s: %s" % (os.path.basename(path), difference))
    failures += check_bad_arguments(tool, fixtures[0])
    print("%d fixtures, %d chunk sizes, %d failures" % (len(fixtures), len(CHUNKS), failures))
    return 1 if failures else 0


class TagCollector(html.parser.HTMLParser):
    """The (kind, NAME, attributes) of every tag, as Python's parser sees them."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.tags = []

    def handle_starttag(self, tag, attrs):
        self.tags.append(("START", tag.upper(),
                          tuple((k, k if v is None else v) for k, v in attrs)))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        self.tags.append(("END", tag.upper(), ()))


TAG_LINE = re.compile(r'(START|EMPTY|END) (\S+)(.*)')
ATTRIBUTE = re.compile(r' ([^=\s]+)=("(?:[^"\\]|\\.)*")')
ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}


def unquote(quoted):
    return re.sub(r'\\(.)', lambda m: ESCAPES[m.group(1)], quoted[1:-1])


def tags_of_output(output):
    tags = []
    for line in output.decode("utf-8", "replace").split("\n"):
        m = TAG_LINE.match(line)
        if not m:
            continue
        if m.group(1) == "END":
            tags.append(("END", m.group(2), ()))
        else:
            # html.parser decodes references in values; ours are raw.
            tags.append(("START", m.group(2),
                         tuple((k, html.unescape(unquote(v)))
                               for k, v in ATTRIBUTE.findall(m.group(3)))))
    return tags


def compare_with_python(path, output):
    collector = TagCollector()
    with open(path, encoding="utf-8", errors="replace") as f:
        collector.feed(f.read())
    collector.close()
    ours = tags_of_output(output)
    for i, (theirs, mine) in enumerate(zip(collector.tags, ours)):
        if theirs != mine:
            return "tag %d: html.parser %r, tokens %r" % (i + 1, theirs, mine)
    if len(collector.tags) != len(ours):
        return "html.parser found %d tags, tokens %d" % (len(collector.tags), len(ours))
    return None


def check_real_files(tool, files):
    failures = 0
    for path in files or list(REAL_FILES):
        if not os.path.isfile(path):
            failures += 1
            print("FAIL %s is missing (from %s; see deps/debian-packages.txt)" %
                  (path, REAL_FILES.get(path, "the command line")))
            continue
        small = join_text(run(tool, path, 1))
        large = join_text(run(tool, path, 4096))
        whole = join_text(run(tool, path, None))
        if small != large or large != whole:
            failures += 1
            print("FAIL %s: %s" % (path, first_difference(whole, small if small != whole else large)))
            continue
        difference = compare_with_python(path, whole)
        if difference:
            failures += 1
            print("FAIL %s: %s" % (path, difference))
        else:
            print("ok %s (%d lines)" % (path, whole.count(b"\n")))
    return 1 if failures else 0


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "fixtures":
        return check_fixtures(sys.argv[2], sys.argv[3], "--rebaseline" in sys.argv[4:])
    if len(sys.argv) >= 3 and sys.argv[1] == "realfiles":
        return check_real_files(sys.argv[2], sys.argv[3:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
