#!/usr/bin/env python3
"""The benchmark driver behind ./bench: races lorvasil-headless against its
peers, whole process against whole process, several runs of each taken in
turn (A B A B ...), and prints one table of medians and ratios.

Every run is timed by run-timed (tools/bench/run_timed.c), which reads the
clock around the command's own process and takes its peak memory (maximum
resident set size) from the kernel.  Each command runs once uncounted
first; the time ratio against a peer is the median of the ratios of the
rounds, each a run of ours and one of the peer's, taken one after the
other.  The commands of the table's rows (all of them single-threaded) run
on one processor, the last this script may use unless --cpu names another
(--cpu -1: wherever the kernel puts them): on a virtual machine the
processors' speeds differ from one moment to the next, and a pair that runs
on two of them compares the processors as much as the programs.  The inputs
are made in BUILD/bench-inputs/ from files of this machine and of
tests/fixtures.  Not part of the tests."""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# Real pages of this machine's documentation: the pages the tokenizer checks
# read (tests/document/tokens_check.py).
REAL_PAGES = [
    "/usr/share/doc/libpocketsphinx-dev/html/pocketsphinx_8c_source.html",
    "/usr/share/doc/libpocketsphinx-dev/html/ps__lattice_8c_source.html",
    "/usr/share/doc/libxi-dev/inputlib.html",
    "/usr/share/doc/nettle-dev/nettle.html",
]
CHARSET_FIXTURES = os.path.join(ROOT, "tests", "fixtures", "tools", "charsets")
RUN_TIMED = "run-timed"  # set by main() to the program in the build folder
PIN_CPU = None  # set by main(): the processor the rows' commands run on, or None


def pin_to(cpu):
    """What a child runs before the command: it stays on the processor."""
    return (lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None


def measure(command, timeout, cpu=None):
    """One run: (wall seconds, peak MiB), or None when it failed.  Both come
    from run-timed (tools/bench/run_timed.c), which reads the clock just
    around the command's own process and takes its peak from the kernel.
    With a cpu, run-timed and the command run on that processor only."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        result = subprocess.run([RUN_TIMED, str(int(timeout) + 1), report.name] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=pin_to(cpu))
        if result.returncode != 0:
            return None
        wall, peak = report.read().split()
        return float(wall), int(peak) / 1024.0


def race(commands, runs, timeout, cpu=None):
    """(wall, peak, times) of each command, run in turn after one run of each
    that is not counted: the medians, and the wall time of every counted
    round (None where that run failed), for ratios taken round by round."""
    for command in commands:
        measure(command, timeout, cpu)
    samples = [[] for _ in commands]
    for _ in range(runs):
        for i, command in enumerate(commands):
            samples[i].append(measure(command, timeout, cpu))
    out = []
    for taken in samples:
        done = [s for s in taken if s]
        if not done:
            out.append(None)
        else:
            out.append((statistics.median(s[0] for s in done), statistics.median(s[1] for s in done),
                        [s[0] if s else None for s in taken]))
    return out


def paired_ratio(ours, peer):
    """The median of the rounds' time ratios: each pair ran one after the
    other, so a drift of the machine's speed moves both of a pair alike."""
    ratios = [a / b for a, b in zip(ours[2], peer[2]) if a is not None and b]
    return statistics.median(ratios) if ratios else None


def first_paint(program, runs, timeout):
    """Medians (seconds from the start to the first painted page, peak MiB) of
    the application started headless on its start page, or None.  The
    program prints "painted S" (S on the monotonic clock, as time.monotonic
    reads it) once the window is drawn after the first page load has ended;
    it is then told to quit."""
    env = dict(os.environ, LORVASIL_HEADLESS="1", LORVASIL_PAINT_TIMES="1",
               LORVASIL_AUDIO_OUT="none", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.pop("LORVASIL_START", None)
    samples = []
    report = tempfile.NamedTemporaryFile("r", suffix=".time")
    for _ in range(runs):
        began = time.monotonic()
        # Timed by /usr/bin/time, since the time comes from the program's own
        # "painted" line: a child forked from this script would count the
        # script's own memory as its peak.
        process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report.name, program],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, env=env, text=True)
        painted = None
        deadline = began + timeout
        for line in process.stdout:
            if line.startswith("painted "):
                painted = float(line.split()[1]) - began
                break
            if time.monotonic() > deadline:
                break
        try:
            process.stdin.write("quit\n")
            process.stdin.close()
        except OSError:
            pass
        process.stdout.read()
        process.wait()
        if painted is not None and process.returncode == 0:
            report.seek(0)
            lines = [line for line in report.read().split("\n") if line.strip()]
            samples.append((painted, int(lines[-1]) / 1024.0))
    report.close()
    if not samples:
        return None
    return statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples)


def make_inputs(folder, quick):
    """{name: (path, description)} of the inputs that could be made."""
    os.makedirs(folder, exist_ok=True)
    inputs = {}
    pages = [p for p in REAL_PAGES if os.path.isfile(p)]
    for page in pages:
        inputs[os.path.basename(page)] = page
    if pages:
        joined = b"".join(open(p, "rb").read() for p in pages)
        path = os.path.join(folder, "pages-x10.html")
        with open(path, "wb") as f:
            f.write(joined * 10)
        inputs["the four pages x10"] = path
    path = os.path.join(folder, "many-body.html")
    with open(path, "w") as f:
        f.write(("<body>" + "<p>x</p>" * 2000) * 200)
    inputs["200 BODY tags"] = path
    if not quick:
        docs = []
        for top, _, names in os.walk("/usr/share/doc"):
            docs += [os.path.join(top, n) for n in names if n.endswith(".html")]
        docs = sorted(d for d in docs if os.path.isfile(d))
        if docs:
            path = os.path.join(folder, "all-docs.html")
            with open(path, "wb") as f:
                for d in docs:
                    f.write(open(d, "rb").read())
            inputs["all /usr/share/doc pages"] = path
    path = os.path.join(folder, "words-1mb.html")
    with open(path, "w") as f:
        words = ["speech", "page", "a", "handset", "browser", "lines", "of", "words", "the", "layout"]
        text, i = [], 0
        size = 0
        while size < (1 << 20):
            word = words[(i * 7 + i // 10) % len(words)]
            text.append(word)
            size += len(word) + 1
            i += 1
        f.write("<html><body><p>" + " ".join(text) + "</p></body></html>")
    inputs["1 MB of words"] = path
    path = os.path.join(folder, "attribute-1mb.html")
    with open(path, "w") as f:
        f.write('<p title="' + "a" * (1 << 20) + '">x</p>')
    inputs["attribute-1mb"] = path
    for name, charset, label in (("japanese.html", "SHIFT_JIS", "ja"), ("chinese.html", "BIG5", "zh")):
        source = os.path.join(CHARSET_FIXTURES, name)
        data = subprocess.run(["iconv", "-f", "UTF-8", "-t", charset, source],
                              capture_output=True, check=True).stdout
        size = (2 if quick else 20) << 20
        text = (data * (size // len(data) + 1))[:size]
        text = text[: text.rfind(b"\n") + 1]  # no character cut at the end
        path = os.path.join(folder, label + "." + charset.lower())
        with open(path, "wb") as f:
            f.write(text)
        inputs[label] = path
    return inputs


def drawing_commands(tool):
    """[(command, usage line)] of the tool's layout and png commands that exist."""
    listing = subprocess.run([tool, "help"], capture_output=True, text=True).stdout
    found = []
    for line in listing.split("\n"):
        words = line.split()
        if words and words[0] in ("layout", "png"):
            found.append((words[0], line))
    return found


def megabytes(path):
    return os.path.getsize(path) / 1e6


def machine():
    model = platform.processor() or "unknown processor"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    memory = ""
    try:
        for line in open("/proc/meminfo"):
            if line.startswith("MemTotal"):
                memory = ", %.0f GiB" % (int(line.split()[1]) / 2**20)
    except OSError:
        pass
    return "%s, %d cores%s, %s" % (model, os.cpu_count() or 0, memory, platform.platform())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--cpu", type=int, default=None,
                        help="the processor the rows' commands run on (default: the last this "
                             "script may use; -1: no pinning)")
    options = parser.parse_args()
    global PIN_CPU
    allowed = sorted(os.sched_getaffinity(0))
    if options.cpu is None:
        PIN_CPU = allowed[-1]
    elif options.cpu >= 0:
        if options.cpu not in allowed:
            sys.exit("bench: processor %d is not one this script may use (%s)" %
                     (options.cpu, ", ".join(map(str, allowed))))
        PIN_CPU = options.cpu
    runs = 1 if options.quick else max(1, options.runs)
    build = os.path.abspath(options.build)
    tool = os.path.join(build, "lorvasil-headless")
    gumbo = os.path.join(build, "gumbo-count")
    global RUN_TIMED
    RUN_TIMED = os.path.join(build, "run-timed")
    python = [sys.executable, os.path.join(HERE, "htmlparser_count.py")]
    inputs = make_inputs(os.path.join(build, "bench-inputs"), options.quick)
    timeout = 600

    rows = []  # (what, input, MB, ours, peer name, peer, goal text, goal test)

    def row(what, label, path, ours_command, peers, goal=None):
        commands = [ours_command] + [p[1] for p in peers]
        results = race(commands, runs, timeout, PIN_CPU)
        for (peer_name, _, peer_goal), peer_result in zip(peers, results[1:]):
            rows.append((what, label, megabytes(path), results[0], peer_name, peer_result, peer_goal))
        if not peers:
            rows.append((what, label, megabytes(path), results[0], "", None, goal))

    # Tree building against libgumbo (at least 3 times its throughput, no
    # more memory) and Python's html.parser.
    tree_goal = ("time <= 0.33, peak <= 1", lambda t, m: t <= 1 / 3 and m <= 1.0)
    for label in [os.path.basename(p) for p in REAL_PAGES] + [
            "the four pages x10", "200 BODY tags", "all /usr/share/doc pages"]:
        if label not in inputs:
            continue
        path = inputs[label]
        row("tree --count", label, path, [tool, "tree", "--count", path],
            [("libgumbo", [gumbo, path], tree_goal),
             ("html.parser", python + [path], None)])
    # A 1 MB attribute value written one character at a time: under a second.
    path = inputs["attribute-1mb"]
    row("tree --count --chunk 1", "1 MB attribute", path,
        [tool, "tree", "--count", "--chunk", "1", path], [],
        ("wall < 1 s", lambda seconds: seconds < 1.0))
    # The tokenizer alone against html.parser.
    if "the four pages x10" in inputs:
        path = inputs["the four pages x10"]
        row("tokens", "the four pages x10", path, [tool, "tokens", path],
            [("html.parser", python + [path], None)])
    # Decoding against iconv: within 1.5 times its time.
    decode_goal = ("time <= 1.5", lambda t, m: t <= 1.5)
    for label, charset, iconv_name, title in (("ja", "shift_jis", "SHIFT_JIS", "Japanese, Shift_JIS"),
                                              ("zh", "big5", "BIG5", "Chinese, Big5")):
        path = inputs[label]
        row("decode", title, path, [tool, "decode", charset, path],
            [("iconv", ["iconv", "-f", iconv_name, "-t", "UTF-8", path], decode_goal)])

    # Layout and drawing of the real pages at 240 pixels, once the tool has
    # the commands: time and peak memory, no peer.
    for what, usage in drawing_commands(tool):
        for label in [os.path.basename(p) for p in REAL_PAGES] + ["1 MB of words"]:
            if label not in inputs:
                continue
            path = inputs[label]
            command = [tool, what]
            if "--width" in usage:
                command += ["--width", "240"]
            command.append(path)
            if "OUT" in usage:
                command.append(os.path.join(build, "bench-inputs", "out.png"))
            row(what + (" --width 240" if "--width" in usage else ""), label, path, command, [])

    # The application: from its start to the first painted page (the chrome
    # around local://home.html), when the program is built.
    program = os.path.join(build, "lorvasil")
    if os.path.isfile(program):
        rows.append(("lorvasil (headless window)", "start to first painted page", None,
                     first_paint(program, runs, 60), "", None, None))

    print("Machine: " + machine())
    print("Date: " + time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()))
    print("Runs: %d of each command, in turn; medians of whole-process wall time and peak memory" % runs)
    print("Processor: " + ("the rows' commands on processor %d" % PIN_CPU if PIN_CPU is not None
                           else "wherever the kernel puts each command"))
    print()
    print("| command | input | MB | lorvasil s | MiB | peer | peer s | MiB | time ratio | peak ratio | goal | met |")
    print("|---|---|---:|---:|---:|---|---:|---:|---:|---:|---|---|")
    failures = 0
    for what, label, size, ours, peer_name, peer, goal in rows:
        def cell(value, digits):
            return ("%." + str(digits) + "f") % value if value is not None else "-"
        ours_s = ours[0] if ours else None
        ours_m = ours[1] if ours else None
        peer_s = peer[0] if peer else None
        peer_m = peer[1] if peer else None
        time_ratio = paired_ratio(ours, peer) if ours and peer else None
        peak_ratio = ours_m / peer_m if ours and peer else None
        met = ""
        if goal:
            if peer_name and time_ratio is not None:
                met = "yes" if goal[1](time_ratio, peak_ratio) else "NO"
            elif not peer_name and ours_s is not None:
                met = "yes" if goal[1](ours_s) else "NO"
            else:
                met = "NO"
            failures += met == "NO"
        print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            what, label, cell(size, 1), cell(ours_s, 3), cell(ours_m, 1), peer_name or "-",
            cell(peer_s, 3), cell(peer_m, 1), cell(time_ratio, 2), cell(peak_ratio, 2),
            goal[0] if goal else "", met))
    print()
    print("time ratio and peak ratio are lorvasil's over the peer's (below 1: lorvasil is faster or smaller);")
    print("the time ratio is the median of the ratios round by round, the peak ratio that of the medians.")
    # The speech rows have a driver of their own.
    speech = os.path.join(ROOT, "tools", "bench_speech.py")
    print()
    if os.path.isfile(speech):
        sys.stdout.flush()
        subprocess.run([sys.executable, speech, "--build", build, "--runs", str(runs)], check=False)
    else:
        print("The speech rows (say against Flite's own program, listen against PocketSphinx's)")
        print("come from tools/bench_speech.py, which ./bench runs when it is present.")
    if not drawing_commands(tool):
        print("The layout and png rows wait for the tool's layout and png commands.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
