#!/usr/bin/env python3
"""The benchmark's Python peer: Python's own html.parser over a UTF-8 file.

    htmlparser_count.py FILE

html.parser builds no tree: it tokenizes, and each event reaches a handler
that only counts it.  Prints `elements E texts T attributes A` (start tags,
text runs, attributes)."""
import sys
from html.parser import HTMLParser


class Counter(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = self.texts = self.attributes = 0

    def handle_starttag(self, tag, attrs):
        self.elements += 1
        self.attributes += len(attrs)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_data(self, data):
        self.texts += 1


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        text = f.read()
    parser = Counter()
    parser.feed(text)
    parser.close()
    print(f"elements {parser.elements} texts {parser.texts} attributes {parser.attributes}")


main()
