#!/usr/bin/env python3
"""Checks `lorvasil-headless js` against SpiderMonkey's own shell (js102, the
same library): for each expression, the type and String() our command prints
must equal what the shell computes.  Then the fixtures: each NAME.args in
tests/fixtures/js holds one script per line, run against page.html; the
output must equal NAME.expected (NAME.html, when there is one, is the page
instead; regenerate with --rebaseline, then read the
diff)."""
import json
import os
import subprocess
import sys

EXPRESSIONS = [
    # numbers
    "0.1 + 0.2", "1e21", "-0", "2 ** 53 + 1", "(123.456).toFixed(2)", "1 / 3", "Number.MAX_VALUE",
    "parseInt('0x1f')", "Math.round(-2.5)", "(25).toString(36)", "NaN", "-Infinity",
    # strings beyond the basic plane
    "'\\u{1F600}'.length", "'\\u{1F600}'.codePointAt(0)", "String.fromCodePoint(0x1F600, 0x41)",
    "'a\\u{10000}b'.split('').length", "'ÄÖÜ'.toLowerCase()",
    # JSON
    "JSON.stringify({a: [1, 'x', null], b: {c: true}})", "JSON.parse('[1,2,{\"k\":\"v\"}]')[2].k",
    "JSON.stringify('\\u00e9\\n')",
    # regular expressions
    "/a(b+)c/.exec('xabbbc')[1]", "'a-b-c'.replace(/-/g, '+')", "/^\\w+$/.test('word_1')",
    "'2026-12-26'.match(/(\\d+)-(\\d+)-(\\d+)/).slice(1).join('/')", "/(?<y>\\d{4})/.exec('in 1999').groups.y",
    # dates in UTC
    "new Date(Date.UTC(2000, 0, 1)).toISOString()", "Date.UTC(1970, 0, 1, 0, 0, 1)",
    "new Date(0).getUTCFullYear()", "new Date('2001-02-03T04:05:06Z').getTime()",
    # other values
    "[1, [2, 3]]", "typeof undefined", "null", "undefined", "true && 'yes'", "({})", "(function f(){})",
]


def shell_result(js_shell, expression):
    program = (
        "var v = (%s);\n"
        "if (v === null) print('result null');\n"
        "else if (v === undefined) print('result undefined');\n"
        "else print('result ' + typeof v + ' ' + JSON.stringify(String(v)));\n" % expression
    )
    out = subprocess.run([js_shell, "-e", program], capture_output=True, text=True, timeout=30)
    return out.stdout.strip()


def run_tool(tool, page, scripts):
    out = subprocess.run([tool, "js", page] + scripts, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        sys.exit("js exited %d: %s" % (out.returncode, out.stderr))
    return out.stdout


def check_against_shell(tool, js_shell, page):
    ours = [l for l in run_tool(tool, page, EXPRESSIONS).split("\n") if l.startswith("result")]
    failures = 0
    for expression, line in zip(EXPRESSIONS, ours):
        expected = shell_result(js_shell, expression)
        if line != expected:
            failures += 1
            print("MISMATCH %s\n  ours:  %s\n  js102: %s" % (expression, line, expected))
    if len(ours) != len(EXPRESSIONS):
        print("expected %d results, got %d" % (len(EXPRESSIONS), len(ours)))
        failures += 1
    return failures


def check_fixtures(tool, folder, rebaseline):
    failures = 0
    page = os.path.join(folder, "page.html")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".args"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            scripts = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
        # NAME.html beside NAME.args is that table's own page.
        own_page = os.path.join(folder, name[:-5] + ".html")
        got = run_tool(tool, own_page if os.path.exists(own_page) else page, scripts)
        # Frame documents are dumped with their addresses: the folder is named FOLDER.
        got = got.replace(os.path.abspath(folder), "FOLDER")
        expected_path = os.path.join(folder, name[:-5] + ".expected")
        if rebaseline:
            with open(expected_path, "w", encoding="utf-8") as f:
                f.write(got)
            continue
        with open(expected_path, encoding="utf-8") as f:
            expected = f.read()
        if got != expected:
            failures += 1
            print("FIXTURE %s differs:\n--- expected\n%s--- got\n%s" % (name, expected, got))
    return failures


def main():
    rebaseline = "--rebaseline" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--rebaseline"]
    tool, js_shell, folder = args
    failures = check_fixtures(tool, folder, rebaseline)
    if not rebaseline:
        failures += check_against_shell(tool, js_shell, os.path.join(folder, "page.html"))
    print("js checks: %d failed" % failures)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
