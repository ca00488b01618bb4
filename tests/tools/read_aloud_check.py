#!/usr/bin/env python3
"""Checks of `lorvasil-headless read-aloud`.

  read_aloud_check.py TOOL FOLDER [--rebaseline]
      for every FOLDER/NAME.html compares the output with NAME.expected
      (--rebaseline rewrites the expectations instead; read the diff before
      committing it), and holds the spoken text against the text nodes
      Python's html.parser finds in the body of the same page, outside
      SCRIPT, STYLE, TITLE and NOSCRIPT: each converted for speech as a
      reader expects (Latin-1 kept, curly quotes, dashes and the ellipsis as
      ASCII, other characters above U+00FF and no-break spaces as spaces),
      nodes of one character left out, whitespace collapsed.  Then speaks
      two pages into WAV files (LORVASIL_AUDIO_OUT), read back with Python's
      wave module: both hold speech, the longer text the longer speech.
"""
import html.parser
import os
import re
import subprocess
import sys
import tempfile
import wave
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expectations import check_expected  # noqa: E402

ASCII = {"\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201b": "'", "\u2032": "'", "\u2035": "'",
         "\u201c": '"', "\u201d": '"', "\u201e": '"', "\u201f": '"', "\u2033": '"', "\u2036": '"',
         "\u2026": "...", "\u00a0": " ", "\u2212": "-"}
for dash in range(0x2010, 0x2016):
    ASCII[chr(dash)] = "-"


def for_speech(text):
    return "".join(ASCII.get(c, c if ord(c) <= 0xFF else " ") for c in text)


class Texts(html.parser.HTMLParser):
    """The text nodes of the body, outside unread elements: any tag ends a
    node, and data the parser hands over in pieces is one node."""
    UNREAD = {"script", "style", "title", "noscript"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.in_body = False
        self.unread = 0
        self.nodes = []
        self.open = False

    def handle_starttag(self, tag, attrs):
        self.open = False
        if tag == "body":
            self.in_body = True
        elif tag in self.UNREAD:
            self.unread += 1

    def handle_endtag(self, tag):
        self.open = False
        if tag in self.UNREAD and self.unread:
            self.unread -= 1

    def handle_data(self, data):
        if not self.in_body or self.unread:
            return
        if self.open:
            self.nodes[-1] += data
        else:
            self.nodes.append(data)
            self.open = True


def collapse(text):
    return re.sub(r"\s+", " ", text).strip()


def expected_speech(path):
    parser = Texts()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    parser.close()
    pieces = [for_speech(text) for text in parser.nodes]
    return collapse(" ".join(p for p in pieces if len(p.encode("latin-1")) > 1))


def run(tool, path, audio_out=None):
    env = dict(os.environ)
    env.pop("LORVASIL_AUDIO_OUT", None)
    if audio_out:
        env["LORVASIL_AUDIO_OUT"] = audio_out
    result = subprocess.run([tool, "read-aloud", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env, timeout=120)
    if result.returncode != 0:
        raise RuntimeError("read-aloud %s failed: %s" % (path, result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8")


def spoken(output):
    texts = []
    for line in output.splitlines():
        m = re.fullmatch(r'speak "(.*)"', line)
        if m:
            texts.append(m.group(1).replace('\\"', '"').replace("\\n", "\n").replace("\\t", "\t")
                         .replace("\\\\", "\\"))
    return texts


def main():
    args = [a for a in sys.argv[1:] if a != "--rebaseline"]
    rebaseline = len(args) != len(sys.argv) - 1
    tool, folder = args[0], os.path.abspath(args[1])
    failures = 0
    for name in sorted(n for n in os.listdir(folder) if n.endswith(".html")):
        path = os.path.join(folder, name)
        output = run(tool, path)
        if not check_expected(os.path.join(folder, name[:-5] + ".expected"), output, rebaseline, name):
            failures += 1
        said = spoken(output)
        want = expected_speech(path)
        got = collapse(" ".join(said))
        if (want and len(said) != 1) or got != want:
            failures += 1
            print("FAIL %s against html.parser\n  parser: %r\n  spoken: %r" % (name, want, said))
    frames = []
    with tempfile.TemporaryDirectory() as temp:
        for name in ("two_words.html", "punctuation.html"):
            wav = os.path.join(temp, name + ".wav")
            run(tool, os.path.join(folder, name), wav)
            with wave.open(wav) as w:
                frames.append(w.getnframes() / float(w.getframerate()))
    if not (0.3 < frames[0] < frames[1]):
        failures += 1
        print("FAIL speech lengths %r: the longer text should speak longer" % frames)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
