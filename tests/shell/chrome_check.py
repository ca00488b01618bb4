#!/usr/bin/env python3
"""Checks of the chrome through `lorvasil-headless js --chrome` and `keys --chrome`.

  chrome_check.py fixtures TOOL FOLDER [--rebaseline]
      for every FOLDER/NAME.args (one step a line, `#` lines skipped: a
      script for the content page, `--in chrome SCRIPT`, `--key WORD` or
      `--wait MS`; the first line is the page, a file of FOLDER) runs
      `js --chrome` and compares
      its output, with FOLDER written as @FIXTURES@, with NAME.expected.
      With --rebaseline the expectations are rewritten; read the diff.
  chrome_check.py natives TOOL
      the file natives against Python: what WriteFile writes is
      str.encode("utf-16-le") of the text, ReadFile reads it back (and a
      missing file, an odd length, 70,000 units), DebugLog appends low bytes.
  chrome_check.py keys TOOL FOLDER
      keys sent as the window sends them: from the start RIGHT focuses the
      back button ("FORWARD", then "backward"), further RIGHTs walk the
      toolbar speaking each button, LEFT walks back; ENTER on back, home,
      zoom and speak acts on the content frame.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from expectations import check_expected  # noqa: E402


def run(tool, args, cwd=None):
    result = subprocess.run([tool] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=180, cwd=cwd)
    if result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args[:3]), result.returncode,
                                                   result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8")


def fixtures(tool, folder, rebaseline):
    failures = 0
    for name in sorted(n[:-5] for n in os.listdir(folder) if n.endswith(".args")):
        with open(os.path.join(folder, name + ".args"), encoding="utf-8") as f:
            lines = [line.rstrip("\n") for line in f if not line.startswith("#") and line.strip()]
        args = []
        for line in lines:
            for option, words in (("--in chrome ", 2), ("--key ", 1), ("--wait ", 1)):
                if line.startswith(option):
                    args += line.split(" ", words)
                    break
            else:
                args.append(line)
        page = os.path.join(folder, args[0])
        out = run(tool, ["js", "--chrome", page] + args[1:]).replace(folder, "@FIXTURES@")
        if not check_expected(os.path.join(folder, name + ".expected"), out, rebaseline, name):
            failures += 1
    return failures


def js_string(text):
    """A JavaScript string literal of the text (\\u escapes beyond ASCII)."""
    data = text.encode("utf-16-le")
    out = '"'
    for i in range(0, len(data), 2):
        code = data[i] | data[i + 1] << 8
        out += chr(code) if 32 <= code < 127 and chr(code) not in '"\\' else "\\u%04x" % code
    return out + '"'


def results(output):
    """The `result` lines, in order, as (type, text or None)."""
    found = []
    for line in output.splitlines():
        match = re.fullmatch(r'result (\w+)(?: "(.*)")?', line)
        if match:
            found.append((match.group(1), match.group(2)))
    return found


def natives(tool):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        page = os.path.join(work, "page.html")
        with open(page, "w") as f:
            f.write("<title>Files</title><p>files</p>")
        texts = {"lf.bin": "\n", "crlf.bin": "\r\n", "wide.bin": "A\u0100\u20ac\U0001F600\u00ff z",
                 "empty.bin": "", "nul.bin": "a\u0000b"}
        steps = []
        for name, text in texts.items():
            steps += ["--in", "chrome", "WriteFile(%s, %s)" % (js_string(os.path.join(work, name)), js_string(text))]
        # Read back: the same text, unit for unit.
        for name, text in texts.items():
            steps += ["--in", "chrome", "ReadFile(%s) === %s" % (js_string(os.path.join(work, name)), js_string(text))]
        with open(os.path.join(work, "odd.bin"), "wb") as f:
            f.write("abc".encode("utf-16-le") + b"d")
        long_text = "".join(chr(0x20 + (i % 0xD000)) for i in range(70000))
        with open(os.path.join(work, "long.bin"), "wb") as f:
            f.write(long_text.encode("utf-16-le"))
        steps += ["--in", "chrome", "ReadFile(%s)" % js_string(os.path.join(work, "odd.bin")),
                  "--in", "chrome", "ReadFile(%s)" % js_string(os.path.join(work, "missing.bin")),
                  "--in", "chrome", "ReadFile()",
                  "--in", "chrome", "var t = ReadFile(%s); t.length + ' ' + t.charCodeAt(0) + ' ' + "
                                    "t.charCodeAt(65534)" % js_string(os.path.join(work, "long.bin")),
                  "--in", "chrome", "DebugLog(%s, %s); DebugLog(%s, 'ok\\n')" % (
                      js_string(os.path.join(work, "log.txt")), js_string("\u00e9\u0141x"),
                      js_string(os.path.join(work, "log.txt"))),
                  "--in", "chrome", "DebugLog(%s)" % js_string(os.path.join(work, "one.txt")),
                  "--in", "chrome", "WriteFile(%s, 'x')" % js_string(work),
                  "--in", "chrome", "WriteFile(%s, 'named')" % js_string(os.path.join(work, "\u00e9t\u00e9.bin"))]
        out = run(tool, ["js", "--chrome", page] + steps)
        got = results(out)
        for name, text in texts.items():
            with open(os.path.join(work, name), "rb") as f:
                data = f.read()
            if data != text.encode("utf-16-le"):
                failures.append("WriteFile %r wrote %r, Python's utf-16-le is %r" %
                                (text, data, text.encode("utf-16-le")))
        wanted = [("undefined", None)] * len(texts) + [("boolean", "true")] * len(texts) + [
            ("string", "abc"), ("null", None), ("null", None),
            ("string", "65535 32 %d" % (0x20 + 65534 % 0xD000)),
            ("undefined", None), ("undefined", None), ("undefined", None), ("undefined", None)]
        if got != wanted:
            failures.append("results %s, wanted %s" % (got, wanted))
        with open(os.path.join(work, "log.txt"), "rb") as f:
            log = f.read()
        low_bytes = bytes(ord(c) & 0xFF for c in "\u00e9\u0141x") + b"ok\n"
        if log != low_bytes:
            failures.append("DebugLog appended %r, not the low bytes %r" % (log, low_bytes))
        if os.path.exists(os.path.join(work, "one.txt")):
            failures.append("DebugLog with one argument wrote a file")
        if not os.path.exists(os.path.join(work, "\u00e9t\u00e9.bin")):
            failures.append("WriteFile did not take its name as UTF-8")
    for failure in failures:
        print("FAIL natives:", failure)
    if not failures:
        print("natives: ok")
    return len(failures)


# The toolbar in focus order: each button's id and the name it says when it
# takes the focus.
TOOLBAR = [("backButton", "backward"), ("forwardButton", "forward"), ("homeButton", "home"),
           ("stopButton", "stop"), ("zoomButton", "zoom"), ("speakButton", "speak"),
           ("voiceButton", "voice")]


def key_steps(lines):
    """The output lines of each `key` step, up to the next step or the end
    report."""
    steps, current = [], None
    for line in lines:
        if line.startswith("key ") or line.startswith("content "):
            if current is not None:
                steps.append(current)
            current = [] if line.startswith("key ") else None
        elif current is not None:
            current.append(line)
    if current is not None:
        steps.append(current)
    return steps


def keys(tool, folder):
    failures = []
    page = os.path.join(folder, "start.html")
    start = "file://" + page
    # RIGHT walks the toolbar from the start: each key echoes its word first,
    # then the button it focuses says its name (a button holds only a
    # picture: nothing else is spoken, the content page's text least of all);
    # LEFT walks back.
    words = ["RIGHT"] * len(TOOLBAR) + ["LEFT"]
    lines = run(tool, ["keys", "--chrome", page] + words).splitlines()
    steps = key_steps(lines)
    walk = list(TOOLBAR) + [TOOLBAR[-2]]
    for k, (step, (ident, name)) in enumerate(zip(steps, walk)):
        said = [line for line in step if line.startswith("speak ")]
        echo = 'speak "BACKWARD"' if words[k] == "LEFT" else 'speak "FORWARD"'
        if said != [echo, 'speak "%s"' % name]:
            failures.append("%s number %d spoke %s, not the %s button" % (words[k], k + 1, said, name))
        focus = [line for line in step if line.startswith("focus ")]
        if len(focus) != 1 or ('id="%s"' % ident) not in focus[0] or " frame " in focus[0]:
            failures.append("%s number %d focused %s, not %s" % (words[k], k + 1, focus, ident))
        status = [line for line in step if line.startswith("set statusBar value ")]
        if not status or not status[-1].startswith('set statusBar value "javascript:'):
            failures.append("%s number %d left the status line %s" % (words[k], k + 1, status))
    if len(steps) != len(words):
        failures.append("the walk printed %d key steps: %s" % (len(steps), lines))

    # ENTER on each button that acts: zoom steps the picture zoom, speak
    # reads the content page (and the page in its frame), back and home bring
    # the start page back into the content frame after it went elsewhere.
    def press(count, before=()):
        args = ["js", "--chrome", page] + list(before)
        for _ in range(count):
            args += ["--key", "RIGHT"]
        args += ["--key", "ENTER", "--wait", "1200"]
        return run(tool, args).splitlines()

    zoom = press(5)
    if "chrome zoom 2" not in zoom:
        failures.append("ENTER on zoom: %s" % [l for l in zoom if l.startswith("chrome zoom")])
    speak = press(6)
    after_enter = speak[speak.index("key ENTER"):]
    if 'speak "The content page. inside"' not in after_enter:
        failures.append("ENTER on speak read %s" % [l for l in after_enter if l.startswith("speak ")])
    for count, button in ((1, "back"), (3, "home")):
        out = press(count, ["location.href='inner.html'", "--wait", "1200"])
        away = 'navigate "file://%s" frame "contentFrame"' % os.path.join(folder, "inner.html")
        if away not in out:
            failures.append("the content page did not move away before %s: %s" % (button, out))
        tail = out[out.index("key ENTER"):]
        if 'navigate "%s" frame "contentFrame"' % start not in tail or 'content "%s"' % start not in tail:
            failures.append("ENTER on %s: %s" % (button, tail))
        if 'chrome documentTitle value "Start page"' not in tail or \
                'chrome urlBar value "%s"' % start not in tail:
            failures.append("after %s the chrome's title and address: %s" % (button, tail))
    for failure in failures:
        print("FAIL keys:", failure)
    if not failures:
        print("keys: the focus walks the toolbar; back, home, zoom and speak act")
    return len(failures)


def main():
    args = [a for a in sys.argv[1:] if a != "--rebaseline"]
    rebaseline = len(args) != len(sys.argv) - 1
    mode, tool = args[0], args[1]
    if mode == "fixtures":
        failures = fixtures(tool, os.path.abspath(args[2]), rebaseline)
    elif mode == "natives":
        failures = natives(tool)
    elif mode == "keys":
        failures = keys(tool, os.path.abspath(args[2]))
    else:
        print("unknown mode", mode)
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
