#!/usr/bin/env python3
"""How many spoken words the recognizer hears right, beside PocketSphinx's own
continuous-listening program on the same audio.

    tools/voice_accuracy.py [--build DIR] [--voices V,V,...] [--words W,W,...]
                            [--orders N] [--pause SECONDS] [--keep DIR]
                            [--jobs N]

For each voice, every word of the vocabulary (default: the recognizer's word
table, QUIT last) is spoken by espeak-ng ("espeak:VOICE") or by Flite's own
program ("flite:VOICE"), resampled to 16 kHz mono with sox, trimmed of its
own leading and trailing silence and laid out in one WAV file: half a second
of a faint noise floor, then each word (with the noise floor added) followed
by a pause of the noise floor.  The same file goes to

  lorvasil-headless listen FILE.wav       (the project's recognizer), and
  pocketsphinx_continuous -infile FILE.wav  with the installed acoustic model,
                                          dictionary and grammar of vocetra.arg.

A word is heard right when it lines up with the same word in the output (the
longest common subsequence of what was said and what was heard, so a missed
or an extra utterance costs only itself).  A word heard as QUIT ends the
project's voice input; the rest of the words are then laid out in a new file
and heard again from the word after as many words as there were utterances.
With --orders N the words are also said in N-1 further
orders (fixed shuffles), so a word is heard after different neighbours.

Prints one row per voice and a total: words said, words heard right by each
program, and the misses of each (said->heard).  The exit status is 0 when the
project's recognizer hears at least as many words right as PocketSphinx's own
program over all voices, 1 otherwise.  PocketSphinx's program gets the model,
dictionary, grammar and rate of vocetra.arg and keeps its own voice activity
detection (which it needs to find utterances); the project's decoder runs
with vocetra.arg as installed.  Needs espeak-ng, flite, sox and
pocketsphinx_continuous (Debian: espeak-ng, flite, sox, pocketsphinx) and a
build with lorvasil-headless and its data folder.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 16000
DEFAULT_VOICES = [
    "espeak:en-us", "espeak:en-us+f3", "espeak:en-us+m3", "espeak:en-us+klatt",
    "espeak:en-us+klatt2", "espeak:en-us+klatt3", "espeak:en-us+klatt4",
    "flite:kal", "flite:kal16", "flite:slt", "flite:rms", "flite:awb",
]
NOISE_PEAK = 24      # the noise floor's peak amplitude (16-bit samples)
TRIM_LEVEL = 64      # a word's own silence: samples quieter than this at its ends


TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def find_build(build=None):
    """The headless tool and the data folder of a build (default: build/ of
    this checkout), after checking that the speech programs are installed."""
    build = os.path.abspath(build or os.path.join(TOP, "build"))
    tool = os.path.join(build, "lorvasil-headless")
    if not os.access(tool, os.X_OK):
        fail("no " + tool + ": build first")
    for program in ("espeak-ng", "flite", "sox", "pocketsphinx_continuous"):
        if shutil.which(program) is None:
            fail(program + " is not installed")
    return tool, os.path.join(build, "data")


def fail(message):
    print(os.path.basename(sys.argv[0]) + ": " + message, file=sys.stderr)
    sys.exit(2)


def read_wav(path):
    with wave.open(path, "rb") as f:
        if f.getnchannels() != 1 or f.getsampwidth() != 2 or f.getframerate() != RATE:
            fail(path + ": not 16-bit mono at %d Hz" % RATE)
        data = f.readframes(f.getnframes())
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def write_wav(path, samples):
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(struct.pack("<%dh" % len(samples), *samples))


class Noise:
    """A deterministic white noise floor (the same generator as the tests')."""

    def __init__(self, seed=12345):
        self.seed = seed

    def next(self):
        self.seed = (self.seed * 1664525 + 1013904223) & 0xFFFFFFFF
        return ((self.seed >> 16) % (2 * NOISE_PEAK + 1)) - NOISE_PEAK

    def samples(self, count):
        return [self.next() for _ in range(count)]


def trim(samples):
    begin, end = 0, len(samples)
    while begin < end and abs(samples[begin]) < TRIM_LEVEL:
        begin += 1
    while end > begin and abs(samples[end - 1]) < TRIM_LEVEL:
        end -= 1
    return samples[begin:end]


class Speaker:
    """Speaks words in one voice, each once (cached in the work folder)."""

    def __init__(self, voice, work):
        self.kind, _, self.name = voice.partition(":")
        if self.kind not in ("espeak", "flite") or not self.name:
            fail("unknown voice " + voice + " (espeak:NAME or flite:NAME)")
        self.work = work
        self.cache = {}

    def word(self, word):
        if word in self.cache:
            return self.cache[word]
        raw = os.path.join(self.work, "raw.wav")
        out = os.path.join(self.work, "word.wav")
        text = word.lower()
        if self.kind == "espeak":
            command = ["espeak-ng", "-v", self.name, "-w", raw, text]
        else:
            command = ["flite", "-voice", self.name, "-t", text, "-o", raw]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["sox", "-D", raw, "-r", str(RATE), "-c", "1", "-b", "16", "-e", "signed", out],
                       check=True, stderr=subprocess.DEVNULL)
        samples = trim(read_wav(out))
        if not samples:
            fail(self.kind + ":" + self.name + " said nothing for " + word)
        self.cache[word] = samples
        return samples


def lay_out(words, speaker, pause, path):
    noise = Noise()
    out = noise.samples(RATE // 2)
    for word in words:
        for s in speaker.word(word):
            out.append(max(-32768, min(32767, s + noise.next())))
        out.extend(noise.samples(int(pause * RATE)))
    write_wav(path, out)


def line_up(said, heard):
    """The pairs (i, j) of the longest common subsequence of the two lists."""
    n, m = len(said), len(heard)
    table = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(m - 1, -1, -1):
            if said[i] == heard[j]:
                table[i][j] = table[i + 1][j + 1] + 1
            else:
                table[i][j] = max(table[i + 1][j], table[i][j + 1])
    pairs, i, j = [], 0, 0
    while i < n and j < m:
        if said[i] == heard[j]:
            pairs.append((i, j))
            i, j = i + 1, j + 1
        elif table[i + 1][j] >= table[i][j + 1]:
            i += 1
        else:
            j += 1
    return pairs


def misses(said, heard):
    """said->heard for each word not heard right, pairing the unmatched words
    between two matches in order ("-" for nothing heard)."""
    pairs = line_up(said, heard) + [(len(said), len(heard))]
    result, i, j = [], 0, 0
    for pi, pj in pairs:
        lost, extra = said[i:pi], heard[j:pj]
        for k, word in enumerate(lost):
            result.append(word + "->" + (extra[k] if k < len(extra) else "-"))
        i, j = pi + 1, pj + 1
    return result


class Project:
    def __init__(self, tool, data):
        self.tool, self.data = tool, data

    def hear(self, path):
        env = dict(os.environ, LORVASIL_HOME=self.data, LORVASIL_AUDIO_OUT="none",
                   SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy", LORVASIL_HEADLESS="1")
        run = subprocess.run([self.tool, "listen", path], env=env, capture_output=True, text=True)
        if run.returncode != 0:
            fail("listen failed: " + run.stderr.strip())
        words = []
        for line in run.stdout.splitlines():
            if line == "word":
                words.append("")
            elif line.startswith("word "):
                words.append(line[5:])
        return words


class PocketSphinx:
    def __init__(self, data):
        options = {}
        with open(os.path.join(data, "vocetra.arg")) as f:
            for line in f:
                parts = line.split(None, 1)
                if len(parts) == 2:
                    options[parts[0]] = parts[1].strip()
        self.command = ["pocketsphinx_continuous", "-logfn", "/dev/null"]
        for option in ("-hmm", "-dict", "-jsgf", "-lm", "-fsg"):
            if option in options:
                value = options[option]
                self.command += [option, value if value.startswith("/") else os.path.join(data, value)]
        self.command += ["-samprate", options.get("-samprate", str(RATE))]

    def hear(self, path):
        run = subprocess.run(self.command + ["-infile", path], capture_output=True, text=True)
        if run.returncode != 0:
            fail("pocketsphinx_continuous failed: " + run.stderr.strip())
        # One line per utterance; its first word, as the project takes it.
        return [line.split()[0] for line in run.stdout.splitlines() if line.split()]


def hear_all(program, words, speaker, pause, path, again_after_quit):
    """What the program heard of the words, going on after a QUIT that ends it early."""
    heard, start = [], 0
    while start < len(words):
        lay_out(words[start:], speaker, pause, path)
        more = program.hear(path)
        heard += more
        if not again_after_quit or not more or more[-1] != "QUIT":
            break
        # Each utterance stands for one word said, so the words after the
        # QUIT start where the utterances ran out.  (Should the utterances
        # have split or merged words, a word may be said twice or skipped;
        # the line-up still credits each word said at most once.)
        if len(more) >= len(words) - start:
            break
        start += len(more)
    return heard


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=None, help="the build folder (default: build/ of this checkout)")
    parser.add_argument("--voices", default=",".join(DEFAULT_VOICES))
    parser.add_argument("--words", default=None, help="words to say (default: the word table)")
    parser.add_argument("--orders", type=int, default=1, help="orders to say the words in")
    parser.add_argument("--pause", type=float, default=1.2, help="seconds between words")
    parser.add_argument("--keep", default=None, help="keep the WAV files in this folder")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1,
                        help="voices measured at the same time")
    args = parser.parse_args()

    top = TOP
    tool, data = find_build(args.build)

    if args.words:
        vocabulary = [w.strip().upper() for w in args.words.split(",") if w.strip()]
    else:
        with open(os.path.join(top, "shell", "voice_data", "words.txt")) as f:
            vocabulary = [l.split("#", 1)[0].strip().upper() for l in f]
        vocabulary = [w for w in vocabulary if w and w != "QUIT"] + ["QUIT"]
    orders = [vocabulary]
    shuffler = random.Random(2024)
    for _ in range(1, max(1, args.orders)):
        order = vocabulary[:-1] if vocabulary[-1] == "QUIT" else vocabulary[:]
        shuffler.shuffle(order)
        orders.append(order + (["QUIT"] if vocabulary[-1] == "QUIT" else []))

    work = args.keep or tempfile.mkdtemp(prefix="lorvasil-accuracy-")
    os.makedirs(work, exist_ok=True)
    project, sphinx = Project(tool, data), PocketSphinx(data)

    def measure(voice):
        folder = os.path.join(work, voice.replace(":", "-"))
        os.makedirs(folder, exist_ok=True)
        speaker = Speaker(voice, folder)
        said = mine_right = theirs_right = 0
        mine_misses, theirs_misses = [], []
        for n, order in enumerate(orders):
            path = os.path.join(folder, "order-%d.wav" % n)
            mine = hear_all(project, order, speaker, args.pause, path, True)
            theirs = hear_all(sphinx, order, speaker, args.pause, path, False)
            said += len(order)
            mine_right += len(line_up(order, mine))
            theirs_right += len(line_up(order, theirs))
            mine_misses += misses(order, mine)
            theirs_misses += misses(order, theirs)
        return (voice, said, mine_right, theirs_right, mine_misses, theirs_misses)

    voices = [v.strip() for v in args.voices.split(",") if v.strip()]
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            rows = list(pool.map(measure, voices))
    finally:
        if args.keep is None:
            shutil.rmtree(work, ignore_errors=True)
    totals = [sum(r[i] for r in rows) for i in (1, 2, 3)]
    level = totals[1] >= totals[2]

    width = max([len("voice")] + [len(r[0]) for r in rows])
    print("%-*s  %5s  %13s  %13s" % (width, "voice", "words", "lorvasil", "pocketsphinx"))
    for voice, said, mine, theirs, _, _ in rows:
        print("%-*s  %5d  %5d (%3.0f%%)  %5d (%3.0f%%)" %
              (width, voice, said, mine, 100.0 * mine / said, theirs, 100.0 * theirs / said))
    if rows:
        said, mine, theirs = totals
        print("%-*s  %5d  %5d (%3.0f%%)  %5d (%3.0f%%)" %
              (width, "all", said, mine, 100.0 * mine / said, theirs, 100.0 * theirs / said))
    print()
    for voice, _, _, _, mine_misses, theirs_misses in rows:
        print(voice)
        print("  lorvasil misses:     " + (" ".join(mine_misses) or "none"))
        print("  pocketsphinx misses: " + (" ".join(theirs_misses) or "none"))
    return 0 if level else 1


if __name__ == "__main__":
    sys.exit(main())
