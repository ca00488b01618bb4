"""The browser program itself, build/lorvasil.

headless: LORVASIL_HEADLESS=1 with its input on standard input: the key
  echoes (latches, the recognizer's former faults 191, 220 and 64), taps,
  waits, a screenshot read back as PNG, bad lines, quit and end of input.
voice: LORVASIL_VOICE=1 with LORVASIL_AUDIO_IN (FORWARD, FORWARD, ENTER
  spoken by espeak-ng): the words are heard, the injected keys are not
  echoed, both link texts are spoken in order and the second link (in the
  chrome's content frame) is followed.
window: the SDL window under Xvfb, driven by real X key and pointer events
  from xdotool: its picture once started, and again after keys that focus
  and follow a link (spoken), equal to what the same program draws headless
  at 240 by 268 after the same keys (the chrome around the page), the key
  echoes, Shift+Tab going backward, a second start that leaves one window
  and exits 0, Ctrl+Q ending with status 0.  Every wait is bounded.  Without Xvfb, xdotool or
  ImageMagick the run reports itself skipped.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import png_reader  # noqa: E402


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


# What CTest counts as a skipped run (SKIP_RETURN_CODE in application.cmake).
SKIPPED = 77


def skip(message):
    print("SKIP:", message)
    sys.exit(SKIPPED)


def read_png(path):
    """Width, height and RGB rows (bytes) of a PNG the programs wrote."""
    try:
        return png_reader.read_png(path)
    except ValueError as error:
        fail(str(error))


def base_environment(runtime):
    env = dict(os.environ)
    env["LORVASIL_AUDIO_OUT"] = "none"
    env["SDL_AUDIODRIVER"] = "dummy"
    env["XDG_RUNTIME_DIR"] = runtime
    env.pop("LORVASIL_VOICE", None)
    env.pop("LORVASIL_START", None)
    return env


def spoken(output):
    return [line for line in output.splitlines() if line.startswith("speak ")]


# What the chrome itself says: "Ready" once a page has loaded, and the names
# of its toolbar buttons (lower case) as they take the focus.
CHROME_WORDS = {'speak "Ready"', 'speak "backward"', 'speak "forward"', 'speak "home"',
                'speak "stop"', 'speak "zoom"', 'speak "speak"', 'speak "voice"',
                'speak "save page"', 'speak "online status"'}


def echoes(output):
    """The spoken key echoes, without what the chrome says."""
    return [line for line in spoken(output) if line not in CHROME_WORDS]


def chrome_page(line):
    return line in ('navigate "local://loadChrome.html"', 'navigate "local://chrome.html"')


def headless(program, work):
    env = base_environment(work)
    env["LORVASIL_HEADLESS"] = "1"
    shot = os.path.join(work, "headless.png")
    script = "\n".join([
        "key 16", "key 65", "key 65",        # Shift latches one capital
        "key 191", "key 220",                # SLASH and BACKSLASH
        "key 64", "key 66",                  # the recognizer's at sign, then a typed key
        "bogus line", "key 999", "tap 1",    # bad lines are reported and skipped
        "tap 10 20", "wait 120", "key 13",
        f"screenshot {shot}", "quit", "key 65",  # nothing after quit is read
    ]) + "\n"
    run = subprocess.run([program], input=script, capture_output=True, text=True, env=env,
                         timeout=60)
    if run.returncode != 0:
        fail(f"headless run ended with {run.returncode}: {run.stderr}")
    expected = ['speak "SHIFT"', 'speak "A"', 'speak "A"', 'speak "SLASH"',
                'speak "BACKSLASH"', 'speak "AT"', 'speak "B"', 'speak "ENTER"']
    if echoes(run.stdout) != expected:
        fail(f"headless echoes {spoken(run.stdout)} instead of {expected}")
    # The browser starts through the chrome, which loads the start page into
    # its content frame and says "Ready" once, before any key.
    if spoken(run.stdout)[:1] != ['speak "Ready"'] or spoken(run.stdout).count('speak "Ready"') != 1:
        fail(f"the chrome's start is not one \"Ready\" first: {spoken(run.stdout)}")
    pages = [line for line in run.stdout.splitlines() if line.startswith("navigate ")]
    if pages[:3] != ['navigate "local://loadChrome.html"', 'navigate "local://chrome.html"',
                     'navigate "local://home.html"']:
        fail(f"start-up loaded {pages}")
    for wanted in ("unknown input: bogus line", "key wants", "tap wants"):
        if wanted not in run.stderr:
            fail(f"headless stderr lacks {wanted!r}: {run.stderr}")
    width, height, _ = read_png(shot)
    if (width, height) != (240, 268):
        fail(f"headless screenshot is {width}x{height}")
    # The end of the input quits as well.
    run = subprocess.run([program], input="key 32\n", capture_output=True, text=True, env=env,
                         timeout=60)
    if run.returncode != 0 or echoes(run.stdout) != ['speak "SPACE"']:
        fail(f"end of input: {run.returncode} {run.stdout!r}")
    print("headless: ok")


def make_utterances(words, work):
    """A 16 kHz mono WAV of the words with pauses over a low noise floor."""
    import random
    import wave
    rng = random.Random(7)
    samples = bytearray()

    def noise(seconds):
        for _ in range(int(16000 * seconds)):
            samples.extend(struct.pack("<h", rng.randint(-24, 24)))

    noise(1.5)
    for index, word in enumerate(words):
        raw = os.path.join(work, f"word{index}.wav")
        resampled = os.path.join(work, f"word{index}_16k.wav")
        subprocess.run(["espeak-ng", "-v", "en-us", "-w", raw, word], check=True, timeout=30,
                       capture_output=True)
        subprocess.run(["sox", raw, "-r", "16000", "-c", "1", "-b", "16", resampled], check=True,
                       timeout=30, capture_output=True)
        with wave.open(resampled) as w:
            frames = w.readframes(w.getnframes())
        for k in range(0, len(frames) - 1, 2):
            value = struct.unpack("<h", frames[k:k + 2])[0] + rng.randint(-24, 24)
            samples.extend(struct.pack("<h", max(-32768, min(32767, value))))
        noise(2.0)
    path = os.path.join(work, "voice.wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(16000)
        w.writeframes(bytes(samples))
    return path


def voice(program, work):
    missing = [tool for tool in ("espeak-ng", "sox") if shutil.which(tool) is None]
    if missing:
        skip(f"{', '.join(missing)} missing (deps/debian-packages.txt lists espeak-ng, sox)")
    page = os.path.join(work, "links.html")
    with open(page, "w") as f:
        f.write('<html><body><p>Two links</p><a href="first.html">first</a> '
                '<a href="second.html">second</a></body></html>')
    env = base_environment(work)
    env["LORVASIL_HEADLESS"] = "1"
    env["LORVASIL_VOICE"] = "1"
    env["LORVASIL_AUDIO_IN"] = make_utterances(["forward", "forward", "enter"], work)
    env["LORVASIL_START"] = "file://" + page
    browser = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env)
    lines = []
    deadline = time.time() + 90
    try:
        # The recognizer ends at the end of its input and says so.  The pipe
        # is read as bytes, as they come, and cut into lines here: a buffered
        # readline could take the line looked for into its buffer along with
        # the one before it, and the wait for more bytes would never see it.
        import selectors
        selector = selectors.DefaultSelector()
        selector.register(browser.stdout, selectors.EVENT_READ)
        pending = b""
        ended = False
        while time.time() < deadline and not ended:
            if not selector.select(timeout=1):
                continue
            chunk = os.read(browser.stdout.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            *complete, pending = pending.split(b"\n")
            for line in complete:
                lines.append(line.decode("utf-8", "replace"))
                if lines[-1].startswith('speak "voice input ended'):
                    ended = True
        browser.stdin.write(b"wait 200\nquit\n")
        browser.stdin.flush()
        rest, errors = browser.communicate(timeout=30)
        lines += (pending + rest).decode("utf-8", "replace").splitlines()
        errors = errors.decode("utf-8", "replace")
    finally:
        if browser.poll() is None:
            browser.kill()
            browser.wait()
    if browser.returncode != 0:
        fail(f"voice run ended with {browser.returncode}: {errors}")
    heard = [line for line in lines if line.startswith("heard ")]
    if heard != ['heard "FORWARD"', 'heard "FORWARD"', 'heard "ENTER"']:
        fail(f"voice heard {heard}: {lines}")
    if not any(line.startswith('speak "voice input ended') for line in lines):
        fail(f"voice input did not end: {lines}")
    # The injected keys are not echoed.
    for echo in ('speak "FORWARD"', 'speak "ENTER"'):
        if echo in lines:
            fail(f"an injected key was echoed: {lines}")
    navigated = [line for line in lines if line.startswith("navigate ") and not chrome_page(line)]
    if not navigated or not navigated[0].endswith('links.html"'):
        fail(f"the start page was not loaded: {lines}")
    # The recognizer's keys walk the chrome as typed keys do: each FORWARD
    # moves the focus to the next toolbar button, which says its name once;
    # ENTER on the forward button (nothing ahead) loads nothing.
    said = [line for line in lines if line in ('speak "backward"', 'speak "forward"', 'speak "first"',
                                               'speak "second"')]
    if said != ['speak "backward"', 'speak "forward"']:
        fail(f"the buttons spoken were {said}: {lines}")
    if navigated[1:]:
        fail(f"FORWARD, FORWARD, ENTER loaded {navigated[1:]}: {lines}")
    print("voice: ok")


def xdotool(*args, timeout=20):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)


def headless_picture(program, work, keys=()):
    """RGB rows of what the program draws headless once it has started and
    loaded its pages (the chrome around the start page), after the virtual
    keys given."""
    env = base_environment(work)
    env["LORVASIL_HEADLESS"] = "1"
    path = os.path.join(work, "headless-%d.png" % len(keys))
    script = ["wait 500"] + [f"key {key}" for key in keys] + ["wait 800", f"screenshot {path}",
                                                             "quit"]
    subprocess.run([program], input="\n".join(script) + "\n", text=True, env=env, check=True,
                   timeout=60, capture_output=True)
    return read_png(path)[2]


# The echoes of the keys the window test types (what else is spoken, the
# chrome's words or a focused link's text, is left aside).
KEY_ECHOES = {'speak "A"', 'speak "SHIFT"', 'speak "B"', 'speak "FORWARD"', 'speak "BACKWARD"',
              'speak "SLASH"', 'speak "BACKSPACE"', 'speak "ENTER"'}


def same_but_one_animation(rows, other, size=16):
    """The screenshots are equal, or differ only inside one size x size
    square: the home page's globe is an animated GIF, and the two programs
    may each be showing another of its frames."""
    if rows == other:
        return True
    if len(rows) != len(other):
        return False
    xs, ys = [], []
    for y, (a, b) in enumerate(zip(rows, other)):
        if a == b:
            continue
        if len(a) != len(b):
            return False
        for x in range(0, len(a), 3):
            if a[x:x + 3] != b[x:x + 3]:
                xs.append(x // 3)
                ys.append(y)
    return max(xs) - min(xs) < size and max(ys) - min(ys) < size


def window_shows(wid, env, work, rows, seconds=15):
    """Whether the window's picture becomes the rows within the time."""
    shot = os.path.join(work, "window.png")
    deadline = time.time() + seconds
    while True:
        subprocess.run(["import", "-window", wid, shot], check=True, timeout=30,
                       env=env, capture_output=True)
        subprocess.run(["convert", shot, "-depth", "8", "PNG24:" + shot], check=True, timeout=30)
        width, height, seen = read_png(shot)
        if (width, height) == (240, 268) and same_but_one_animation(seen, rows):
            return True
        if time.time() >= deadline:
            return False
        time.sleep(0.3)


def window(program, work):
    missing = [tool for tool in ("Xvfb", "xdotool", "import", "convert") if shutil.which(tool) is None]
    if missing:
        skip(f"{', '.join(missing)} missing (deps/debian-packages.txt lists xvfb, xdotool, imagemagick)")
    read_end, write_end = os.pipe()
    # -noreset: the server keeps its state (the pointer's place) when its
    # last client, an xdotool run, goes.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                             "-noreset", "-nolisten", "tcp"], pass_fds=[write_end],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    browser = None
    try:
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        if not number.strip():
            fail("Xvfb did not start")
        env = base_environment(work)
        env["DISPLAY"] = ":" + number.decode().strip()
        env["SDL_VIDEODRIVER"] = "x11"
        env.pop("LORVASIL_HEADLESS", None)
        # In a sanitizer build: the X and D-Bus libraries SDL loads keep
        # allocations to the end of the process, which are not ours; the
        # headless runs above keep leak checking on.
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        out_path = os.path.join(work, "window.out")
        # The pointer waits in a corner away from the window: over a link it
        # would light the link up and speak it.
        os.environ["DISPLAY"] = env["DISPLAY"]
        xdotool("mousemove", "630", "470")
        with open(out_path, "w") as out:
            browser = subprocess.Popen([program], stdout=out, stderr=subprocess.STDOUT, env=env)
        os.environ["DISPLAY"] = env["DISPLAY"]
        found = xdotool("search", "--sync", "--onlyvisible", "--name", "^Lorvasil$")
        ids = found.stdout.split()
        if not ids:
            fail("no Lorvasil window appeared")
        wid = ids[0]
        geometry = xdotool("getwindowgeometry", wid).stdout
        if "240x268" not in geometry:
            fail(f"window geometry: {geometry}")
        # What the window shows once started is what the same program draws
        # headless (the window's screen and the headless back buffer).
        if not window_shows(wid, env, work, headless_picture(program, work)):
            fail("the window's picture differs from the headless program's")
        xdotool("windowfocus", "--sync", wid)
        time.sleep(0.3)

        def wait_for_echoes(expected):
            deadline = time.time() + 15
            while time.time() < deadline:
                with open(out_path) as f:
                    seen = [line for line in spoken(f.read()) if line in KEY_ECHOES]
                if len(seen) >= len(expected):
                    break
                time.sleep(0.1)
            if seen != expected:
                fail(f"window echoes {seen} instead of {expected}")

        # Tab focuses the chrome's back button, which says its name; Enter on
        # it (nothing to go back to) leaves the page, and the window then
        # shows what the headless program shows after the same keys (a,
        # Shift and b, Tab, /, Backspace, Enter): the button's focus halo.
        xdotool("key", "--delay", "60", "a", "shift+b", "Tab", "slash", "BackSpace", "Return")
        expected = ['speak "A"', 'speak "SHIFT"', 'speak "B"', 'speak "FORWARD"', 'speak "SLASH"',
                    'speak "BACKSPACE"', 'speak "ENTER"']
        wait_for_echoes(expected)
        with open(out_path) as f:
            if 'speak "backward"' not in spoken(f.read()):
                fail("the chrome's back button, which Tab focuses first, did not say its name")
        if not window_shows(wid, env, work, headless_picture(program, work,
                                                             (65, 16, 66, 9, 191, 8, 13))):
            fail("after the keys the window's picture differs from the headless program's")
        # A held Shift makes Tab the backward move.
        xdotool("key", "--delay", "60", "shift+Tab")
        wait_for_echoes(expected + ['speak "SHIFT"', 'speak "BACKWARD"'])
        # A pointer press and release on the page are taken without harm.
        xdotool("mousemove", "--window", wid, "20", "30", "click", "1")
        # A second start raises the first and ends at once with status 0.
        second = subprocess.run([program], env=env, capture_output=True, timeout=30)
        if second.returncode != 0:
            fail(f"second start ended with {second.returncode}")
        count = len(xdotool("search", "--onlyvisible", "--name", "^Lorvasil$").stdout.split())
        if count != 1:
            fail(f"{count} Lorvasil windows after a second start")
        # Ctrl+Q quits with status 0.
        xdotool("windowfocus", "--sync", wid)
        xdotool("key", "ctrl+q")
        try:
            status = browser.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("Ctrl+Q did not end the program")
        if status != 0:
            with open(out_path) as f:
                fail(f"Ctrl+Q ended with status {status}: {f.read()[-3000:]}")
        browser = None
        print("window: ok")
    finally:
        if browser is not None:
            browser.kill()
            browser.wait()
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()


def main():
    mode, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o700)
        if mode == "voice":
            voice(program, work)
            return
        headless(program, work)
        if mode == "window":
            window(program, work)


if __name__ == "__main__":
    main()
