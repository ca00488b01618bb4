#!/usr/bin/env python3
"""Builds the recognizer's installation data in one folder.

    make_voice_data.py --words words.txt --cmudict cmudict-en-us.dict \
        --model MODEL_DIR --arguments vocetra.arg.in --out DATA_DIR

Writes DATA_DIR/vocetra.dict (the pronunciations of exactly the listed words,
taken from the CMU dictionary, in upper case), DATA_DIR/vocetra.gram (a JSGF
grammar accepting one word of the list), DATA_DIR/vocetra.arg (the argument
file) and DATA_DIR/en-us (a copy of the acoustic model).
"""

import argparse
import os
import re
import shutil
import sys

# Pronunciations that are not the word as a command: "a" the article.
EXCLUDED = {("A", "AH")}


def read_words(path):
    words = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                words.append(line.upper())
    if len(set(words)) != len(words):
        sys.exit("make_voice_data: a word is listed twice in " + path)
    return words


def read_pronunciations(path, wanted):
    found = {w: [] for w in wanted}
    entry = re.compile(r"^(\S+?)(?:\(\d+\))?\s+(.+?)\s*$")
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = entry.match(line)
            if not m:
                continue
            word = m.group(1).upper()
            if word in found:
                phones = " ".join(m.group(2).split("#", 1)[0].split())
                if (word, phones) not in EXCLUDED and phones not in found[word]:
                    found[word].append(phones)
    missing = [w for w in wanted if not found[w]]
    if missing:
        sys.exit("make_voice_data: not in the dictionary: " + " ".join(missing))
    return found


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--words", required=True)
    parser.add_argument("--cmudict", required=True)
    parser.add_argument("--model", required=True)
    parser.add_argument("--arguments", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    words = read_words(args.words)
    pronunciations = read_pronunciations(args.cmudict, words)
    os.makedirs(args.out, exist_ok=True)

    lines = []
    for word in words:
        for i, phones in enumerate(pronunciations[word]):
            name = word if i == 0 else "%s(%d)" % (word, i + 1)
            lines.append("%s %s\n" % (name, phones))
    write_if_changed(os.path.join(args.out, "vocetra.dict"), "".join(lines))

    grammar = "#JSGF V1.0;\n\ngrammar vocetra;\n\npublic <command> = %s;\n" % (
        "\n    | ".join(words))
    write_if_changed(os.path.join(args.out, "vocetra.gram"), grammar)

    with open(args.arguments, encoding="utf-8") as f:
        write_if_changed(os.path.join(args.out, "vocetra.arg"), f.read())

    model_out = os.path.join(args.out, "en-us")
    shutil.copytree(args.model, model_out, dirs_exist_ok=True)
    # The build's stamp: touched last, so a half-written folder is redone.
    with open(os.path.join(args.out, "voice_data.stamp"), "w", encoding="utf-8") as f:
        f.write("%d words\n" % len(words))


if __name__ == "__main__":
    main()
