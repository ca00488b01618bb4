#!/usr/bin/env python3
"""Checks of the history words of `lorvasil-headless keys`.

  keys_history_check.py TOOL FOLDER [--rebaseline]
      for every FOLDER/NAME.keys (the page on the first line, then one word a
      line, FOLDER written as @FIXTURES@ and typed as a file:// address) runs
      `keys` from FOLDER and compares the output, with FOLDER written as
      @FIXTURES@ again, with FOLDER/NAME.keys.expected.  With --rebaseline the
      expectations are rewritten instead; read the diff before committing it.
"""
import os
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expectations import check_expected  # noqa: E402


def run(tool, folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        lines = [line.strip() for line in f if line.strip()]
    words = [w.replace("@FIXTURES@", "file://" + folder) for w in lines[1:]]
    result = subprocess.run([tool, "keys", lines[0]] + words, cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise RuntimeError("keys %s failed: %s" % (name, result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8").replace("file://" + folder, "@FIXTURES@")


def main():
    args = [a for a in sys.argv[1:] if a != "--rebaseline"]
    rebaseline = len(args) != len(sys.argv) - 1
    tool, folder = args[0], os.path.abspath(args[1])
    failures = 0
    for name in sorted(n for n in os.listdir(folder) if n.endswith(".keys")):
        if not check_expected(os.path.join(folder, name + ".expected"), run(tool, folder, name), rebaseline, name):
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
