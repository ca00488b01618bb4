#!/usr/bin/env python3
"""Speech and voice benchmark rows: `say` against Flite's own program and
`listen` against PocketSphinx's own continuous-listening program.

    tools/bench_speech.py [--build DIR] [--runs N]

Whole processes, N runs each (default 5), medians.  Rows:

  listen  a WAV of about a minute holding 28 words (espeak-ng's Klatt voice,
          pauses of 1.5 s over a faint noise floor): wall time of
          `lorvasil-headless listen` and of `pocketsphinx_continuous -infile`
          with the same model, dictionary and grammar; the slowest time from
          the end-of-utterance rule firing to the word's result
          (`listen --times`); words heard right by each.
  say     20 words, and 400 words without punctuation (utterances of 151
          tokens): wall time of `lorvasil-headless say` writing a WAV file
          and of `flite -voice kal -o FILE.wav`; the time from the call to the
          first samples, and from the last samples to the end of the process
          (`say --times`, on the same monotonic clock as this script).

Prints one table: the row, the project's figure, the peer's, their ratio,
the goal and whether it is met.  Exit status 0 when every goal is met.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import voice_accuracy  # noqa: E402  (the same speech, layout and scoring)

LISTEN_WORDS = [
    "forward", "backward", "enter", "home", "speak", "stop", "pacific", "quebec",
    "iowa", "ohio", "yellow", "one", "two", "three", "four", "five", "six", "seven",
    "nine", "zero", "space", "erase", "dot", "left", "right", "slash", "colon", "quit",
]
SAY_SHORT = ("The river runs past the old garden and the yellow window where music "
             "plays every morning before the paper comes")
SAY_LONG = " ".join(["river", "garden", "window", "yellow", "morning", "table", "music",
                     "paper"] * 50)


def wall(command, env=None):
    """Runs a command; its wall time in seconds, its output and when it ended."""
    start = time.monotonic()
    run = subprocess.run(command, env=env, capture_output=True, text=True)
    end = time.monotonic()
    if run.returncode != 0:
        sys.exit("bench_speech: %s failed: %s" % (command[0], run.stderr.strip()))
    return end - start, run.stdout, end


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=None, help="the build folder (default: build/ of this checkout)")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    tool, data = voice_accuracy.find_build(args.build)

    work = tempfile.mkdtemp(prefix="lorvasil-bench-speech-")
    env = dict(os.environ, LORVASIL_HOME=data, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy",
               LORVASIL_HEADLESS="1", LORVASIL_AUDIO_OUT="none")
    rows = []

    def row(name, mine, peer, ratio, goal, met):
        rows.append((name, mine, peer, ratio, goal, met))

    try:
        # listen
        said = [w.upper() for w in LISTEN_WORDS]
        speaker = voice_accuracy.Speaker("espeak:en-us+klatt", work)
        wav = os.path.join(work, "listen.wav")
        voice_accuracy.lay_out(said, speaker, 1.5, wav)
        seconds = os.path.getsize(wav) / 2.0 / voice_accuracy.RATE
        sphinx = voice_accuracy.PocketSphinx(data)
        mine_times, peer_times, slowest = [], [], 0.0
        mine_words = peer_words = None
        for _ in range(args.runs):
            t, out, _ = wall([tool, "listen", "--times", wav], env)
            mine_times.append(t)
            heard = [l[5:] for l in out.splitlines() if l.startswith("word ")]
            mine_words = len(voice_accuracy.line_up(said, heard))
            for line in out.splitlines():
                if line.startswith("times "):
                    slowest = max(slowest, float(line.split("slowest result ")[1].split()[0]))
            t, out, _ = wall(sphinx.command + ["-infile", wav])
            peer_times.append(t)
            heard = [l.split()[0] for l in out.splitlines() if l.split()]
            peer_words = len(voice_accuracy.line_up(said, heard))
        mine, peer = statistics.median(mine_times), statistics.median(peer_times)
        name = "listen %.0f s, %d words" % (seconds, len(said))
        row(name + ": wall", "%.3f s" % mine, "%.3f s" % peer, "%.2f" % (mine / peer), "<= 1.2",
            mine / peer <= 1.2)
        row(name + ": slowest result", "%.1f ms" % slowest, "-", "-", "<= 30 ms", slowest <= 30)
        row(name + ": heard right", "%d" % mine_words, "%d" % peer_words, "-", ">= peer",
            mine_words >= peer_words)

        # say
        for label, text in (("say 20 words", SAY_SHORT), ("say 400 words", SAY_LONG)):
            mine_times, peer_times, firsts, ends = [], [], [], []
            out_wav = os.path.join(work, "say.wav")
            for _ in range(args.runs):
                t, out, ended = wall([tool, "say", "--times", text],
                                     dict(env, LORVASIL_AUDIO_OUT=out_wav))
                mine_times.append(t)
                call, first, last = [float(x) for x in out.splitlines()[-1].split()[1:4]]
                firsts.append(first - call)
                ends.append(ended - last)
                t, _, _ = wall(["flite", "-voice", "kal", "-t", text, "-o", out_wav])
                peer_times.append(t)
            mine, peer = statistics.median(mine_times), statistics.median(peer_times)
            first, end = statistics.median(firsts) * 1000, statistics.median(ends) * 1000
            row(label + ": wall", "%.1f ms" % (mine * 1000), "%.1f ms" % (peer * 1000),
                "%.2f" % (mine / peer), "-", None)
            row(label + ": first samples after the call", "%.1f ms" % first, "-", "-", "<= 25 ms",
                first <= 25)
            row(label + ": process end after the last samples", "%.1f ms" % end, "-", "-",
                "<= 10 ms", end <= 10)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    header = ("speech and voice (%d runs, medians)" % args.runs, "lorvasil", "peer", "ratio",
              "goal", "met")
    table = [header] + [(r[0], r[1], r[2], r[3], r[4],
                         "-" if r[5] is None else ("yes" if r[5] else "NO")) for r in rows]
    widths = [max(len(line[i]) for line in table) for i in range(len(header))]
    for line in table:
        print("  ".join(cell.ljust(widths[i]) if i == 0 else cell.rjust(widths[i])
                        for i, cell in enumerate(line)).rstrip())
    print("peers: pocketsphinx_continuous -infile (listen), flite -voice kal -o FILE.wav (say)")
    return 0 if all(r[5] is not False for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
