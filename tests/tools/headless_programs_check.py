#!/usr/bin/env python3
"""The headless tool's two programs.

lorvasil-headless holds the commands that need no script or speech and does
not load SpiderMonkey; every other command and a missing command answer
through it exactly as through lorvasil-headless-all, which it runs from its
own folder, and its help is the full program's.  Without that program beside
it, such a command says so in one line.

usage: headless_programs_check.py LORVASIL_HEADLESS FIXTURES_JS_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile

tool = os.path.abspath(sys.argv[1])
fixtures = sys.argv[2]
full = os.path.join(os.path.dirname(tool), "lorvasil-headless-all")
page = os.path.join(fixtures, "page.html")
failures = []


def run(program, args, argv0=None):
    return subprocess.run([argv0 or program] + args, executable=program, capture_output=True,
                          text=True, timeout=120)


def check(what, condition, detail=""):
    if not condition:
        failures.append(what + (": " + detail if detail else ""))


# Commands only the full program holds, the help, an unknown command and no
# command at all: the same output, errors and exit status through both.
cases = [
    ["js", page, 'document.title + "!"'],
    ["js", page, "null.property"],
    ["help"],
    ["no-such-command"],
    [],
]
for args in cases:
    slim, whole = run(tool, args), run(full, args)
    answer = lambda r: (r.returncode, r.stdout, r.stderr)
    check("lorvasil-headless %s answers as lorvasil-headless-all" % " ".join(args),
          answer(slim) == answer(whole), "%r against %r" % (answer(slim), answer(whole)))
first = run(tool, cases[0])
check("js through lorvasil-headless runs the script", 'result string "Scripts!"' in first.stdout,
      first.stdout + first.stderr)
help_text = run(tool, ["help"]).stdout
for command in ("js ", "say ", "listen ", "tree ", "layout "):
    check("help lists " + command.strip(), "\n  " + command in help_text)

# The arguments reach the full program as given, and it is found by the
# program's own file, not by the name it was started under.
odd = run(tool, ["js", page, "\"a  b\\n\" + 'c\"d'"], argv0="some-other-name")
check("arguments pass unchanged", 'result string "a  b\\nc\\"d"' in odd.stdout, odd.stdout + odd.stderr)

# A command of its own, and the help, run in lorvasil-headless itself: they
# answer with the full program out of reach.
with tempfile.TemporaryDirectory() as folder:
    alone = os.path.join(folder, "lorvasil-headless")
    shutil.copy2(tool, alone)
    tree = run(alone, ["tree", page])
    check("tree runs without the full program", tree.returncode == 0 and "#text \"Hello \"" in tree.stdout,
          tree.stdout + tree.stderr)
    alone_help = run(alone, ["help"])
    check("help lists every command without the full program",
          (alone_help.returncode, alone_help.stdout) == (0, help_text), alone_help.stderr)
    missing = run(alone, ["js", page, "1"])
    lines = missing.stderr.splitlines()
    check("a missing full program exits 2", missing.returncode == 2, str(missing.returncode))
    check("a missing full program is one line naming it",
          len(lines) == 1 and os.path.join(folder, "lorvasil-headless-all") in lines[0]
          and missing.stdout == "", missing.stderr)

# SpiderMonkey is a dependency of the full program only.
readelf = shutil.which("readelf")
if readelf:
    def needed(program):
        out = subprocess.run([readelf, "-d", program], capture_output=True, text=True, check=True).stdout
        return [line for line in out.splitlines() if "(NEEDED)" in line]
    check("lorvasil-headless does not need mozjs", not any("mozjs" in l for l in needed(tool)),
          "\n".join(needed(tool)))
    check("lorvasil-headless-all needs mozjs", any("mozjs" in l for l in needed(full)))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
