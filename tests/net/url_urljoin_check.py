#!/usr/bin/env python3
"""Resolves references with `lorvasil-headless url` and compares the results
with Python's urllib.parse.urljoin, for the forms where this browser's
resolution follows RFC 3986 (the reference resolution examples of its
section 5.4 and the common relative forms of web pages).

Forms where the browser deliberately differs are left out: an empty
reference (refused), "." and ".." as the last segment (kept), an explicit
default port (not printed), an authority without a path ("/" added) and a
reference that names another scheme without an authority."""
import subprocess
import sys
from urllib.parse import urljoin

BASES = [
    "http://a/b/c/d;p?q",
    "http://example.com/dir/page.html?x=1",
    "https://Shop.example:8443/cart/view/",
]

REFERENCES = [
    "g", "./g", "g/", "/g", "?y", "g?y", "#s", "g#s", "g?y#s", ";x", "g;x",
    "g;x?y#s", "./", "../", "../g", "../../", "../../g", "../../../g",
    "../../../../g", "/./g", "/../g", "g.", ".g", "g..", "..g", "./../g",
    "./g/../h", "g/./h", "g/../h", "g;x=1/./y", "g;x=1/../y", "g?y/./x",
    "g?y/../x", "g#s/./x", "g#s/../x", "http:g", "img/a.png",
    "//other.example/x/y", "http://other.example:8080/p?q#f", "/abs/path",
    "a/b/../../c", "?page=2", "#top", "sub/dir/../file.html",
]

# "http:g" is a reference of the base's scheme only when the base is http;
# against another scheme it stands alone (urljoin keeps it as "http:g").
SAME_SCHEME_ONLY = {"http:g"}


def resolve(tool, base, reference):
    out = subprocess.run([tool, "url", base, reference], capture_output=True, text=True)
    if out.returncode != 0:
        return "error: " + out.stderr.strip()
    first = out.stdout.split("\n", 1)[0]
    # The tool quotes its text; these addresses hold nothing it escapes.
    return first[1:-1]


def main():
    tool = sys.argv[1]
    failures = 0
    for base in BASES:
        for reference in REFERENCES:
            if reference in SAME_SCHEME_ONLY and not base.startswith("http:"):
                continue
            got = resolve(tool, base, reference)
            expected = urljoin(base, reference)
            # Both print the host as written; urljoin lower-cases the scheme
            # the same way.
            if got != expected:
                failures += 1
                print(f"{base!r} + {reference!r}: got {got!r}, urljoin gives {expected!r}")
    if failures:
        print(f"{failures} differences")
        return 1
    print("all references resolve as urljoin does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
