#!/usr/bin/env python3
"""Checks of `lorvasil-headless css`.

  css_check.py fixtures TOOL FOLDER [--rebaseline]
      runs every FOLDER/NAME.css at chunk sizes 1, 7 and whole (base
      http://example.com/css/NAME.css) and compares the output with
      NAME.expected; when NAME.lookup exists (one element path per line),
      also `--lookup PATH` for each, compared with NAME.lookup.expected.
      --rebaseline rewrites the expectations instead (read the diff).
  css_check.py real TOOL [FILE...]
      reads real style sheets with tinycss2 and checks that every rule it
      keeps that lies in the engine's subset (selectors of letters, digits,
      "#", ".", ":", "-", "_" and white space, at most 63 characters; @media
      lists the engine accepts) appears, in order, in the tool's output at
      chunk sizes 1, 7 and whole, with its single-valued declarations:
      colours as tinycss2's colour parser reads them, keywords, lengths, and
      URLs resolved by urllib.  A missing sheet is a failure naming its
      package.
"""
import os
import re
import subprocess
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
CHUNKS = [1, 7, 0]

REAL_FILES = {
    os.path.join(SOURCE, "resources", "style.css"): "resources/",
    os.path.join(SOURCE, "resources", "calculator.css"): "resources/",
    "/usr/share/doc/libpocketsphinx-dev/html/doxygen.css": "package libpocketsphinx-dev",
    # Minified: one line, no white space between rules.
    "/usr/share/doc/libpocketsphinx-dev/html/tabs.css": "package libpocketsphinx-dev",
    "/usr/share/gitweb/static/gitweb.css": "package git",
}


def run_css(tool, arguments):
    result = subprocess.run([tool, "css"] + arguments, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=300)
    if result.returncode != 0:
        raise RuntimeError("css %s failed: %s" %
                           (" ".join(arguments), result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8")


def chunk_arguments(chunk):
    return ["--chunk", str(chunk)] if chunk else []


# --- fixtures ---------------------------------------------------------------

def check_fixtures(tool, folder, rebaseline):
    failures = 0
    names = sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".css"))
    for name in names:
        path = os.path.join(folder, name + ".css")
        base = ["--base", "http://example.com/css/%s.css" % name]
        runs = [(name + ".expected", [chunk_arguments(c) + base + [path] for c in CHUNKS])]
        lookup_file = os.path.join(folder, name + ".lookup")
        if os.path.exists(lookup_file):
            with open(lookup_file, encoding="utf-8") as f:
                paths = [line.strip() for line in f if line.strip()]
            runs.append((name + ".lookup.expected",
                         [chunk_arguments(c) + base + [path] for c in CHUNKS], paths))
        for run in runs:
            expected_name, variants = run[0], run[1]
            paths = run[2] if len(run) > 2 else None
            outputs = []
            for arguments in variants:
                if paths is None:
                    outputs.append(run_css(tool, arguments))
                else:
                    outputs.append("".join("== %s\n%s" % (p, run_css(tool, arguments + ["--lookup", p]))
                                           for p in paths))
            expected_path = os.path.join(folder, expected_name)
            if rebaseline:
                with open(expected_path, "w", encoding="utf-8") as f:
                    f.write(outputs[-1])
            with open(expected_path, encoding="utf-8") as f:
                expected = f.read()
            for arguments, got in zip(variants, outputs):
                if got != expected:
                    failures += 1
                    print("FAIL %s with %s\n--- expected\n%s--- got\n%s" %
                          (expected_name, " ".join(arguments), expected, got))
    # Bad arguments are errors with a one-line message.
    first = os.path.join(folder, names[0] + ".css")
    for arguments in (["--chunk", "0", first], [], ["--base", "locals:x", first],
                      [os.path.join(folder, "no-such-file.css")], [first, "--lookup", "nosuchtag"],
                      ["--bogus", first]):
        result = subprocess.run([tool, "css"] + arguments, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        message = result.stderr.decode("utf-8", "replace")
        if result.returncode == 0 or message.count("\n") != 1:
            failures += 1
            print("FAIL css %s: exit %d, stderr %r" % (" ".join(arguments), result.returncode, message))
    print("%d fixtures, %d failures" % (len(names), failures))
    return 1 if failures else 0


# --- real sheets against tinycss2 ------------------------------------------------

SELECTOR = re.compile(r"^[A-Za-z0-9_#.:\- \t\r\n]+$")
RULE_START = re.compile(r"^[A-Za-z0-9_#.:\-]")
PSEUDO = [("active", "active"), ("link", "link"), ("visited", "visited"), ("hover", "hover"),
          ("firstline", "first-line"), ("firstletter", "first-letter"), ("focus", "focus")]

COLOR = {"color", "background-color", "border-top-color", "border-right-color",
         "border-bottom-color", "border-left-color", "outline-color"}
LENGTH = {"width", "height", "top", "left", "right", "bottom", "margin-top", "margin-right",
          "margin-bottom", "margin-left", "padding-top", "padding-right", "padding-bottom",
          "padding-left", "text-indent", "word-spacing"}
KEYWORDS = {
    "text-align": {"center", "justify", "left", "right"},
    "position": {"absolute", "fixed", "relative", "static"},
    "visibility": {"hidden", "hide", "show", "visible"},
    "text-decoration": {"blink", "line-through", "none", "overline", "underline"},
    "font-variant": {"normal", "small-caps"},
    "font-style": {"italic", "normal", "oblique"},
    "white-space": {"normal", "nowrap", "pre"},
    "background-repeat": {"no-repeat", "repeat", "repeat-x", "repeat-y"},
    "background-attachment": {"fixed", "scroll"},
    "text-transform": {"capitalize", "lowercase", "none", "uppercase"},
    "float": {"left", "none", "right"},
    "clear": {"both", "left", "none", "right"},
    "display": {"block", "inline", "list-item", "none"},
    "list-style-type": {"circle", "decimal", "disc", "lower-alpha", "lower-roman", "none",
                        "square", "upper-alpha", "upper-roman"},
    "vertical-align": {"baseline", "bottom", "middle", "sub", "super", "text-bottom", "text-top",
                       "top"},
}
for side in ("top", "right", "bottom", "left"):
    KEYWORDS["border-%s-style" % side] = {"dashed", "dotted", "double", "groove", "inset", "none",
                                          "outset", "ridge", "solid"}
URL = {"background-image", "list-style-image"}
UNITS = {"em", "ex", "px", "in", "cm", "mm", "pt", "pc"}


def normalize_compound(text):
    """The engine's reading of one compound, printed as the tool prints it."""
    tag, ident, klass, pseudos = "", None, None, []
    i = 0
    while i < len(text):
        c = text[i]
        if c in "#.:":
            j = i + 1
            while j < len(text) and (text[j].isalnum() or text[j] in "-_"):
                j += 1
            name = text[i + 1:j].lower()
            if c == "#":
                ident = name
            elif c == ".":
                klass = name
            elif len(pseudos) < 3:
                folded = name.replace("-", "")
                pseudos.append(next((p for prefix, p in PSEUDO if folded.startswith(prefix)), "?"))
            i = j
        elif c.isalnum():
            j = i
            while j < len(text) and text[j].isalnum():
                j += 1
            tag = text[i:j].lower() if i == 0 else "?"
            i = j
        else:
            i += 1
    if not tag and pseudos:
        tag = {"active": "a", "hover": "a", "link": "a", "visited": "a",
               "first-line": "p", "first-letter": "p"}.get(pseudos[0], "")
    out = tag + ("#" + ident if ident else "") + ("." + klass if klass else "")
    out += "".join(":" + p for p in pseudos)
    return out or "(empty)"


def normalize_selector(text):
    return " ".join(normalize_compound(c) for c in text.split())


def selectors_equal(ours, theirs):
    a, b = ours.split(" "), theirs.split(" ")
    if len(a) != len(b):
        return False
    for x, y in zip(a, b):
        # The tool prints an unknown tag as "?".
        if x != y and not (x.startswith("?") and re.sub(r"^[a-z0-9]+", "?", y) == x):
            return False
    return True


def split_declarations(text):
    """The tool's "a: b; c: "d; e"" into its parts, quotes respected."""
    parts, current, quote, i = [], "", False, 0
    while i < len(text):
        c = text[i]
        if quote and c == "\\":
            current += text[i:i + 2]
            i += 2
            continue
        if c == '"':
            quote = not quote
        if not quote and text.startswith("; ", i):
            parts.append(current)
            current = ""
            i += 2
            continue
        current += c
        i += 1
    if current:
        parts.append(current)
    return parts


def parse_output(output):
    items = []
    for line in output.splitlines():
        if line.startswith("@import "):
            items.append(("import", line[len('@import "'):-1]))
            continue
        head, _, rest = line.partition(" { ")
        body = rest[:-2] if rest.endswith(" }") else rest
        declarations = []
        for part in split_declarations(body):
            name, _, value = part.partition(": ")
            important = value.endswith(" !important")
            if important:
                value = value[:-len(" !important")]
            declarations.append((name, value, important))
        items.append(("rule", head.split(", "), declarations))
    return items


def media_accepted(prelude):
    return any(name.strip().lower()[:3] in ("all", "scr", "han") for name in prelude.split(","))


def expected_value(name, tokens, base, tinycss2):
    """What the tool must print for a declaration in the subset, or None."""
    import tinycss2.color3
    values = [t for t in tokens if t.type not in ("whitespace", "comment")]
    if not values:
        return None
    if name in COLOR:
        if len(values) != 1:
            return None
        token = values[0]
        if token.type == "function" and token.lower_name != "rgb":
            return None
        if token.type == "function" and any(a.type == "percentage" for a in token.arguments):
            return None
        if token.type == "ident" and token.lower_value == "transparent":
            return "transparent"
        # The engine reads colours with the HTML colour table, which spells
        # the greys "gray" (but for LightGrey): CSS's other "grey" names are
        # not colours to it.
        if (token.type == "ident" and token.lower_value.endswith("grey") and
                token.lower_value != "lightgrey"):
            return None
        color = tinycss2.color3.parse_color(token)
        if color is None or isinstance(color, str) or color.alpha != 1:
            return None
        return "#%02x%02x%02x" % tuple(round(v * 255) for v in (color.red, color.green, color.blue))
    if len(values) != 1:
        return None
    token = values[0]
    if name in KEYWORDS:
        if token.type == "ident" and token.lower_value in KEYWORDS[name]:
            return token.lower_value
        return None
    if name in LENGTH:
        if token.type == "ident" and token.lower_value == "auto":
            return "auto"
        if token.type == "number" and token.value == 0:
            return (0.0, "")
        if token.type == "percentage":
            return (float(token.value), "%")
        if token.type == "dimension" and token.unit in UNITS:
            if -1 < token.value < 0:
                return None  # the engine's length record has no sign for these
            return (float(token.value), "" if token.unit == "px" else token.unit)
        return None
    if name in URL:
        if token.type == "ident" and token.lower_value == "none":
            return "none"
        if token.type == "url":
            return 'url("%s")' % urllib.parse.urljoin(base, token.value)
        return None
    return None


def value_matches(want, got):
    if isinstance(want, tuple):
        m = re.match(r"^(-?[0-9]+(?:\.[0-9]+)?)(.*)$", got)
        return bool(m) and m.group(2) == want[1] and abs(float(m.group(1)) - want[0]) < 2e-4
    return want == got


def tinycss2_items(text, base):
    import tinycss2
    items = []

    def walk(rules):
        for rule in rules:
            if rule.type == "qualified-rule":
                prelude = tinycss2.serialize(rule.prelude).strip()
                selectors = [s.strip() for s in prelude.split(",")]
                if (not RULE_START.match(prelude) or
                        not all(SELECTOR.match(s) and len(s) <= 63 for s in selectors)):
                    continue
                declarations = []
                for d in tinycss2.parse_declaration_list(rule.content, skip_comments=True,
                                                         skip_whitespace=True):
                    if d.type != "declaration":
                        continue
                    want = expected_value(d.lower_name, d.value, base, tinycss2)
                    if want is not None:
                        declarations.append((d.lower_name, want, d.important))
                if declarations:  # a rule with nothing the engine reads is not handed over
                    items.append(("rule", [normalize_selector(s) for s in selectors], declarations))
            elif rule.type == "at-rule":
                prelude = tinycss2.serialize(rule.prelude).strip()
                if rule.lower_at_keyword == "import":
                    url = next((t.value for t in rule.prelude if t.type in ("url", "string")), None)
                    if url is not None:
                        items.append(("import", urllib.parse.urljoin(base, url)))
                elif (rule.lower_at_keyword == "media" and rule.content is not None and
                      media_accepted(prelude)):
                    walk(tinycss2.parse_rule_list(rule.content, skip_comments=True,
                                                  skip_whitespace=True))

    walk(tinycss2.parse_stylesheet(text, skip_comments=True, skip_whitespace=True))
    return items


def compare(theirs, ours):
    """Every item of theirs in order within ours; answers the problems."""
    problems = []
    position = 0
    for item in theirs:
        found = None
        for k in range(position, len(ours)):
            candidate = ours[k]
            if candidate[0] != item[0]:
                continue
            if item[0] == "import" and candidate[1] == item[1]:
                found = k
                break
            if item[0] == "rule" and len(candidate[1]) == len(item[1]) and all(
                    selectors_equal(a, b) for a, b in zip(candidate[1], item[1])):
                found = k
                break
        if found is None:
            problems.append("missing %r" % (item,))
            continue
        position = found + 1
        if item[0] == "rule":
            for name, want, important in item[2]:
                if not any(n == name and value_matches(want, v) and imp == important
                           for n, v, imp in ours[found][2]):
                    problems.append("rule %s: %s %r%s not among %r" %
                                    (", ".join(item[1]), name, want,
                                     " !important" if important else "", ours[found][2]))
    return problems


def import_tinycss2():
    """tinycss2 from the interpreter's path, else from Debian's packages (an
    interpreter of its own, such as pyenv's, does not see those)."""
    try:
        import tinycss2  # noqa: F401
        return True
    except ImportError:
        sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import tinycss2  # noqa: F401,F811
        return True
    except ImportError:
        return False


def check_real(tool, files):
    if not import_tinycss2():
        print("FAIL tinycss2 is missing (Debian package python3-tinycss2)")
        return 1
    failures = 0
    for path in files:
        if not os.path.exists(path):
            print("FAIL %s is missing (%s)" % (path, REAL_FILES.get(path, "given")))
            failures += 1
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        base = "http://example.com/sheets/" + os.path.basename(path)
        theirs = tinycss2_items(text, base)
        outputs = [run_css(tool, chunk_arguments(c) + ["--base", base, path]) for c in CHUNKS]
        if len(set(outputs)) != 1:
            failures += 1
            print("FAIL %s: the output depends on the chunk size" % path)
        problems = compare(theirs, parse_output(outputs[-1]))
        rules = sum(1 for i in theirs if i[0] == "rule")
        declarations = sum(len(i[2]) for i in theirs if i[0] == "rule")
        print("%s: %d rules and %d declarations in the subset, %d problems" %
              (path, rules, declarations, len(problems)))
        for p in problems:
            print("  " + p)
        failures += len(problems)
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "fixtures":
        return check_fixtures(argv[2], argv[3], "--rebaseline" in argv[4:])
    if len(argv) >= 3 and argv[1] == "real":
        return check_real(argv[2], argv[3:] or list(REAL_FILES))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
