#!/usr/bin/env python3
"""Runs the scripts of the built-in pages in SpiderMonkey's shell (js102).

- every script of every page (SCRIPT text, event attributes, javascript:
  links, calculator1.js) must compile;
- the chrome's script runs against a stand-in of its page and of the
  shell's natives: start-up order, spoken button names, button images,
  the history guard of the back and forward buttons, the address bar;
- the start page's script freezes drawing and loads the chrome;
- calculator1.js computes what the calculator handler computes.

Usage: resources_scripts_check.py JS_SHELL [RESOURCE_FOLDER]
"""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import resources_check  # noqa: E402

# A stand-in of the DOM the scripts use, with every id of the page, and of
# the natives the shell defines; calls are recorded in `calls`.
STUBS = r"""
var calls = [];
var spoken = [];
function Element(id) {
  this.id = id; this.value = ""; this.src = ""; this.style = {};
}
var elements = {};
var document = {
  getElementById: function (id) { return elements[id] || null; }
};
var location = {
  href: "", replaced: "",
  replace: function (url) { this.replaced = url; }
};
var images = [];
function Image() { this.src = ""; images.push(this); }
var contentDoc = {
  URL: "", location: { stop: function () { calls.push("content stop"); } },
  load: function (text) { calls.push("load " + text); }
};
function record(name) {
  return function () {
    var args = [];
    for (var i = 0; i < arguments.length; i++) { args.push(arguments[i]); }
    calls.push(name + "(" + args.join(",") + ")");
  };
}
var suspendDraw = record("suspendDraw"), resumeDraw = record("resumeDraw");
var invalidate = record("invalidate"), draw = record("draw");
var ZoomIncrement = record("ZoomIncrement");
var ToggleSpeech = record("ToggleSpeech"), DoRecognize = record("DoRecognize");
var StopReady = record("StopReady"), back = record("back");
var forward = record("forward"), stop = record("stop");
var SaveContentForOffline = record("SaveContentForOffline");
var EnableOnlineStatusRestore = record("EnableOnlineStatusRestore");
var setInterval = record("setInterval");
function JSpeak(text) { spoken.push(text); }
function getDefaultUrl() { return "local://home.html"; }
function expect(what, got, wanted) {
  if ("" + got !== "" + wanted) {
    throw new Error(what + ": got [" + got + "], wanted [" + wanted + "]");
  }
}
function reset() { calls = []; spoken = []; }
"""

CHROME_SCENARIOS = r"""
elements.contentFrame.document = contentDoc;

chromeStart();
expect("start-up order", calls.slice(0, 3), "resumeDraw(),invalidate(),draw()");
expect("address bar", elements.urlBar.value, "local://home.html");
expect("content frame", elements.contentFrame.src, "local://home.html");
expect("timer", calls[calls.length - 1], "setInterval(watchContent(),500)");
expect("back at start", elements.backImage.src, "back_disable.png");
expect("forward at start", elements.forwardImage.src, "forward_disable.png");

// pointer then focus speaks the name once; images follow the state
var looks = [
  ["over", true, "home_over.png"], ["focus", true, "home_halo.png"],
  ["over", false, "home_halo.png"], ["focus", false, "home_default.png"]];
reset();
for (var i = 0; i < looks.length; i++) {
  buttonState("home", looks[i][0], looks[i][1]);
  expect("home image " + i, elements.homeImage.src, looks[i][2]);
}
expect("spoken once", spoken, "home");
var names = { back: "backward", forward: "forward", home: "home",
              stop: "stop", zoom: "zoom", speak: "speak", voice: "voice" };
for (var n in names) {
  reset();
  buttonState(n, "focus", true);
  buttonState(n, "focus", false);
  expect("name of " + n, spoken, names[n]);
}
var over_halo = [["back", "back_over_halo.png"], ["stop", "stop_halo.png"]];
for (var i = 0; i < over_halo.length; i++) {
  buttonStates[over_halo[i][0]].disabled = false;
  buttonState(over_halo[i][0], "over", true);
  buttonState(over_halo[i][0], "focus", true);
  expect("over and halo", elements[over_halo[i][0] + "Image"].src,
         over_halo[i][1]);
  buttonState(over_halo[i][0], "over", false);
  buttonState(over_halo[i][0], "focus", false);
}

// the pressed buttons call their natives
var presses = [[goHome, "content location local://home.html"],
               [zoom, "ZoomIncrement()"], [speakPage, "ToggleSpeech()"],
               [startVoice, "DoRecognize()"]];
for (var i = 0; i < presses.length; i++) {
  reset();
  contentDoc.location = { stop: function () {} };
  presses[i][0]();
  var got = calls.join(";");
  if (presses[i][1].indexOf("content location") == 0) {
    got = "content location " + contentDoc.location;
  }
  expect("press " + i, got, presses[i][1]);
}
contentDoc.location = { stop: function () { calls.push("content stop"); } };
reset();
stopAll();
expect("stop", calls, "StopReady(),stop(),content stop");

// history: the back button never steps past the first content page
function visit(url) { contentDoc.URL = url; watchContent(); }
visit("local://home.html");
visit("http://a/");
expect("back after a visit", elements.backImage.src, "back_default.png");
expect("no forward yet", elements.forwardImage.src, "forward_disable.png");
reset();
goBack();
expect("one page back", calls, "back(1)");
visit("local://home.html");
expect("back at the first page", elements.backImage.src, "back_disable.png");
expect("forward possible", elements.forwardImage.src, "forward_default.png");
reset();
goBack();
expect("no back past the first page", calls.length, 0);
goForward();
expect("forward", calls, "forward(1)");
visit("http://a/");
expect("forward used up", elements.forwardImage.src, "forward_disable.png");
visit("http://b/");
reset();
goBack();
expect("back with two pages behind", calls, "back()");
// after reading aloud the browser's back goes two pages
visit("local://home.html");
expect("two pages back", elements.backImage.src, "back_disable.png");
reset();
goForward();
visit("http://a/");
goForward();
visit("http://b/");
expect("forward twice", elements.backImage.src + " " + elements.forwardImage.src,
       "back_default.png forward_disable.png");
visit("http://c/");
expect("a new page clears forward", forwardPages.length, 0);

// the address bar hands typed text to the content frame
reset();
elements.urlBar.value = "example.org";
expect("form stays", goToAddress(), false);
expect("typed address", calls, "load example.org");
reset();
elements.urlBar.value = "";
goToAddress();
expect("empty address", calls.length, 0);

hideElement("alertBar");
expect("alert hidden", elements.alertBar.style.visibility, "hidden");
print("chrome ok");
"""

LOAD_CHROME_SCENARIOS = r"""
loadChrome();
expect("start page", calls, "suspendDraw()");
expect("chrome loaded", location.replaced, "local://chrome.html");
expect("no history entry for the start page", location.href, "");
print("loadChrome ok");
"""

# (keys pressed, display afterwards); the handler's own examples and more
CALCULATOR_CASES = [
    (["key1", "key2"], "12"),
    (["key1", "key2", "keyplus"], "12"),
    (["key1", "key2", "keyplus", "key3"], "3"),
    (["key1", "key2", "keyplus", "key3", "keypush"], "15"),
    (["key7", "keydivide", "key2", "keypush"], "3"),
    (["key7", "keysign", "keydivide", "key2", "keypush"], "-3"),
    (["key5", "keyminus", "key8", "keypush"], "-3"),
    (["key2", "keytimes", "key3", "keypush"], "6"),
    (["key1", "key2", "key3", "backspace"], "12"),
    (["key5", "backspace"], "0"),
    (["key4", "clearentry"], "0"),
    (["key2", "keyplus", "key3", "clear", "keypush"], "0"),
    (["key9", "keypush"], "9"),
    (["key9", "keydivide", "key0", "keypush"], "Error"),
    (["key9", "keydivide", "key0", "keypush", "key4"], "4"),
    (["key1", "keyplus", "key2", "keyplus", "key3", "keypush", "keypush"],
     "6"),
    (["key%d" % d for d in (1, 2, 3, 4, 5, 6, 7, 8, 9, 0)], "123456789"),
]


def calculator_program(cases):
    lines = []
    for keys, shown in cases:
        lines.append("calcPress('clear');")
        for key in keys:
            lines.append("expect('%s answer', calcPress('%s'), false);" %
                         (key, key))
        lines.append("expect('%s', elements.calcdisplay.value, '%s');" %
                     (" ".join(keys), shown))
    lines.append("print('calculator ok');")
    return "\n".join(lines)


def page_scripts(parser):
    """The page's scripts, event attributes wrapped as functions."""
    pieces = []
    for tag, attrs in parser.elements:
        for k, v in attrs.items():
            if k.startswith("on"):
                pieces.append("(function () { %s\n});" % v)
        href = attrs.get("href", "")
        if href.lower().startswith("javascript:"):
            pieces.append("(function () { %s\n});" % href[len("javascript:"):])
    return pieces


def run(js_shell, name, program, compile_only=False):
    with tempfile.NamedTemporaryFile("w", suffix="-" + name + ".js",
                                     delete=False) as f:
        f.write(program)
        path = f.name
    try:
        args = [js_shell] + (["-c"] if compile_only else []) + ["-f", path]
        result = subprocess.run(args, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True,
                                timeout=60)
    finally:
        os.unlink(path)
    if result.returncode != 0:
        return ["%s: %s" % (name, result.stdout.strip())]
    return []


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    js_shell = argv[1]
    folder = argv[2] if len(argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
    problems = []
    parsed = {}
    for name in resources_check.PAGES:
        parser = resources_check.PageParser()
        parser.feed(open(os.path.join(folder, name)).read())
        parser.close()
        parsed[name] = parser
        program = "\n".join(parser.inline + page_scripts(parser))
        problems += run(js_shell, name, program, compile_only=True)
    calculator = open(os.path.join(folder, "calculator1.js")).read()
    problems += run(js_shell, "calculator1.js", calculator, compile_only=True)

    def with_page(name, body):
        parser = parsed[name]
        ids = "".join("elements[%r] = new Element(%r);\n" % (i, i)
                      for i in parser.by_id)
        return STUBS + ids + "\n".join(parser.inline) + "\n" + body

    problems += run(js_shell, "chrome.html scenarios",
                    with_page("chrome.html", CHROME_SCENARIOS))
    problems += run(js_shell, "loadChrome.html scenarios",
                    with_page("loadChrome.html", LOAD_CHROME_SCENARIOS))
    problems += run(js_shell, "calculator scenarios",
                    with_page("newcalc.html", calculator + "\n" +
                              calculator_program(CALCULATOR_CASES)))
    for p in problems:
        print(p)
    if problems:
        return 1
    print("the scripts of all %d pages compile and behave" %
          len(resources_check.PAGES))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
