#!/usr/bin/env python3
"""The `style` fixtures: each tests/fixtures/style/NAME.html run through
`lorvasil-headless style` must print NAME.expected exactly.

    style_check.py check TOOL DIR        compare
    style_check.py rebaseline TOOL DIR   rewrite the expectations (read the diff)
"""
import pathlib
import subprocess
import sys


def run(tool, page):
    return subprocess.run([tool, "style", str(page)], capture_output=True, timeout=60, check=True).stdout


def main():
    mode, tool, folder = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    pages = sorted(folder.glob("*.html"))
    if not pages:
        print("no fixtures in", folder)
        return 1
    failed = 0
    for page in pages:
        expected = page.with_suffix(".expected")
        got = run(tool, page)
        if mode == "rebaseline":
            expected.write_bytes(got)
            continue
        want = expected.read_bytes() if expected.exists() else b""
        if got != want:
            failed += 1
            print("DIFFERS:", page.name)
            for i, (a, b) in enumerate(zip(want.splitlines(), got.splitlines())):
                if a != b:
                    print("  line", i + 1)
                    print("  want", a.decode(errors="replace"))
                    print("  got ", b.decode(errors="replace"))
                    break
            else:
                print("  line counts", len(want.splitlines()), len(got.splitlines()))
    print(len(pages), "pages,", failed, "differ")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
