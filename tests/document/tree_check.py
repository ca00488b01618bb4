#!/usr/bin/env python3
"""Checks of `lorvasil-headless tree`.

  tree_check.py fixtures TOOL FOLDER [--rebaseline]
      builds the tree of every FOLDER/*.html at chunk sizes 1 and 8192 and
      compares the output with FOLDER/*.expected; --rebaseline first writes
      each expected file from the tool's output (read the diff before
      committing it).
  tree_check.py hrefs TOOL [FILE...]
      builds the trees of large real pages (by default a page committed
      under tests/fixtures/real and HTML documentation that the packages of
      deps/debian-packages.txt install), pages under 1 MB also at chunk
      size 1, and checks that the runs agree and that the href values of the
      A elements are the ones Python's html.parser finds in the same file.
      A page that is missing is a failure naming its package.
  tree_check.py parser FOLDER
      compares the structure of every FOLDER/*.expected with the tree that
      Python's html.parser makes of FOLDER/*.html, for the fixtures where
      the two rule sets agree (see AGREEMENT below); the expected trees were
      written by hand from the engine's rules, so this is their check by a
      parser no one here wrote.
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


def check_fixtures(tool, folder, rebaseline=False):
    failures = 0
    names = sorted(n for n in os.listdir(folder) if n.endswith(".html"))
    for name in names:
        path = os.path.join(folder, name)
        if rebaseline:
            with open(path[:-5] + ".expected", "w", encoding="utf-8") as f:
                f.write(run_tree(tool, path, 8192))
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


# --- the expected trees against Python's html.parser ------------------------
#
# html.parser only reports tags; the tree it stands for here is the plain one:
# a start tag opens an element inside the innermost open one (void elements
# stay empty), an end tag closes the innermost open element of its name and
# everything inside it, and an end tag with no open element is ignored.  The
# engine's builder adds rules of its own (implied ends, table repair, a depth
# limit, form controls); fixtures that exercise them differ by design and are
# listed with the rule.  Where the rule sets agree, the two trees must have
# the same elements with the same stored attributes in the same places, and
# the same text in each place once white space is taken out (white space
# collapsing is the engine's own rule, checked by the fixtures themselves).
# What the engine keeps outside BODY or never makes, on html.parser's side:
#   - HEAD, TITLE (the title line), META, LINK and STYLE are not BODY
#     elements; BASE elements are listed before BODY;
#   - NOSCRIPT and NOFRAMES are dropped with their content, and an IFRAME
#     keeps none of its content (its frame shows a page of its own);
#   - HTML, BODY (whose attributes are the BODY line's), the table sections
#     and tags outside the engine's name table make no element; their
#     content stays;
#   - a NUL reads as U+FFFD, stored attribute values lose their line
#     breaks, and a tag still unfinished when the page ends is dropped (the
#     write input waits for the rest of it).
AGREEMENT = {
    "bad_input": None,
    "head_elements": None,
    "pre": None,
    "raw_script_style": None,
    "skipping": None,
    "text_and_title": None,
    "depth_cap": "elements past the builder's depth limit become siblings at the deepest level",
    "forms": "INPUTs of a type the engine lacks are dropped; TEXTAREA text is its value",
    "implied_ends": "a P, LI, DT or DD start ends the open one; inline ends at blocks",
    "table_repair": "text and cells outside their places are moved or given a row",
}

NOT_IN_BODY = {"title", "meta", "link", "style", "base"}
WITHOUT_CONTENT = {"noscript", "noframes"}
CONTENT_DROPPED = {"iframe"}
NO_ELEMENT = {"html", "head", "body", "tbody", "thead", "tfoot"}
VOID = {"area", "base", "basefont", "br", "col", "frame", "hr", "img", "input", "isindex",
        "link", "meta", "param"}


def engine_tag_names():
    """The tag names of the engine's name table (source/document/html_names.cpp)."""
    source = os.path.join(HERE, "..", "..", "source", "document", "html_names.cpp")
    with open(source, encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("TagNameTable[kTagCount] = {"):]
    return set(re.findall(r'"([a-z0-9]+)"', table[:table.index("};")]))


class PlainTree(html.parser.HTMLParser):
    def __init__(self, known_tags):
        super().__init__(convert_charrefs=True)
        self.known = known_tags
        self.body = ["BODY", [], []]     # name, attributes, children (lists or text)
        self.bases = []
        self.stack = [self.body]
        self.hidden = []                 # open elements whose content is not kept

    def attributes(self, attrs):
        return [(n, (v if v is not None else n).replace("\r", "").replace("\n", ""))
                for n, v in attrs]

    def handle_starttag(self, tag, attrs, empty=False):
        if self.hidden:
            if tag == self.hidden[-1] and not empty:
                self.hidden.append(tag)
            return
        if tag == "body":
            self.body[1] = self.attributes(attrs)
            return
        if tag == "base":
            self.bases.append(["BASE", self.attributes(attrs), []])
            return
        if tag in NOT_IN_BODY or tag in WITHOUT_CONTENT:
            if tag not in VOID and not empty:
                self.hidden.append(tag)
            return
        if tag in NO_ELEMENT or tag not in self.known:
            return
        element = [tag.upper(), self.attributes(attrs), []]
        self.stack[-1][2].append(element)
        if tag in CONTENT_DROPPED and not empty:
            self.hidden.append(tag)
        elif tag not in VOID and not empty:
            self.stack.append(element)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs, empty=True)

    def handle_endtag(self, tag):
        if self.hidden:
            if tag == self.hidden[-1]:
                self.hidden.pop()
            return
        for i in range(len(self.stack) - 1, 0, -1):
            if self.stack[i][0] == tag.upper():
                del self.stack[i:]
                return

    def handle_data(self, data):
        if not self.hidden:
            self.stack[-1][2].append(data.replace("\0", "\ufffd"))


def squeeze(text):
    return re.sub(r"\s+", "", text)


def plain_lines(element, depth, out):
    attributes = "".join(' %s="%s"' % (n, v) for n, v in element[1])
    out.append("%s%s%s" % ("  " * depth, element[0], attributes))
    text = ""
    for child in element[2] + [None]:
        if isinstance(child, str):
            text += child
            continue
        if squeeze(text):
            out.append("%s#text %s" % ("  " * (depth + 1), squeeze(text)))
        text = ""
        if child is not None:
            plain_lines(child, depth + 1, out)


DUMP_LINE = re.compile(r'^( *)(?:#text "(.*)"|(.*))$')


def expected_lines(dump):
    """The expected tree with its text squeezed and neighbouring texts joined."""
    out = []
    last_text = None  # (indent, index in out)
    for line in dump.splitlines():
        if line.startswith("title "):
            continue
        indent, text, element = DUMP_LINE.match(line).groups()
        if text is None:
            out.append(indent + unquote_values(element))
            last_text = None
            continue
        text = squeeze(unquote(text))
        if last_text is not None and last_text[0] == indent:
            out[last_text[1]] += text
        else:
            out.append("%s#text %s" % (indent, text))
            last_text = (indent, len(out) - 1)
    return [line for line in out if not line.endswith("#text ")]


def unquote_values(element):
    return re.sub(r'="((?:[^"\\]|\\.)*)"', lambda m: '="%s"' % unquote(m.group(1)), element)


def check_with_parser(folder):
    known = engine_tag_names()
    failures = 0
    names = sorted(n[:-5] for n in os.listdir(folder) if n.endswith(".html"))
    for name in names:
        if name not in AGREEMENT:
            failures += 1
            print("FAIL %s: not in AGREEMENT (say whether html.parser agrees, or the rule "
                  "where it does not)" % name)
            continue
        parser = PlainTree(known)
        with open(os.path.join(folder, name + ".html"), encoding="utf-8") as f:
            parser.feed(f.read())
        if parser.rawdata.startswith("<"):
            parser.rawdata = ""  # the unfinished tag at the end
        parser.close()
        theirs = []
        for base in parser.bases:
            plain_lines(base, 0, theirs)
        plain_lines(parser.body, 0, theirs)
        with open(os.path.join(folder, name + ".expected"), encoding="utf-8") as f:
            ours = expected_lines(f.read())
        rule = AGREEMENT[name]
        if rule is None and ours != theirs:
            failures += 1
            first = next(i for i in range(min(len(ours), len(theirs)) + 1)
                         if i >= len(ours) or i >= len(theirs) or ours[i] != theirs[i])
            print("FAIL %s differs from html.parser at line %d:\n  expected %r\n  "
                  "html.parser %r" % (name, first + 1, ours[first:first + 3],
                                      theirs[first:first + 3]))
        elif rule is not None and ours == theirs:
            failures += 1
            print("FAIL %s now agrees with html.parser; drop its rule (%s)" % (name, rule))
        else:
            print("ok %s: %s" % (name, "agrees with html.parser" if rule is None
                                 else "differs by the rule: " + rule))
    return 1 if failures else 0


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "fixtures":
        return check_fixtures(sys.argv[2], sys.argv[3], "--rebaseline" in sys.argv[4:])
    if len(sys.argv) >= 3 and sys.argv[1] == "parser":
        return check_with_parser(sys.argv[2])
    if len(sys.argv) >= 3 and sys.argv[1] == "hrefs":
        return check_hrefs(sys.argv[2], sys.argv[3:] or list(REAL_FILES))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
