#!/usr/bin/env python3
"""Checks of `lorvasil-headless tree --host-events`.

  host_events_check.py TOOL FOLDER [--rebaseline]
      loads file://FOLDER/NAME for every FOLDER/NAME.expected (NAME need not
      exist: a missing file shows the error page) and compares the output,
      with FOLDER written as @FIXTURES@, with the expectation.  With
      --rebaseline the expectations are rewritten instead; read the diff
      before committing it.
"""
import os
import subprocess
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expectations import check_expected  # noqa: E402


def run(tool, folder, name):
    address = "file://" + os.path.join(folder, name)
    result = subprocess.run([tool, "tree", "--host-events", address], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise RuntimeError("tree --host-events %s failed: %s" %
                           (address, result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8").replace(folder, "@FIXTURES@")


def main():
    args = [a for a in sys.argv[1:] if a != "--rebaseline"]
    rebaseline = len(args) != len(sys.argv) - 1
    tool, folder = args[0], os.path.abspath(args[1])
    failures = 0
    for expected_name in sorted(n for n in os.listdir(folder) if n.endswith(".expected")):
        name = expected_name[:-len(".expected")]
        path = os.path.join(folder, expected_name)
        if not check_expected(path, run(tool, folder, name), rebaseline, name):
            failures += 1
    # --host-events belongs to addresses only.
    result = subprocess.run([tool, "tree", "--host-events", os.path.join(folder, "page.html")],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if result.returncode == 0 or result.stderr.count(b"\n") != 1:
        failures += 1
        print("FAIL --host-events with a file name should be a one-line error")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
