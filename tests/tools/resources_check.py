#!/usr/bin/env python3
"""Checks the resources compiled into the browser (resources/).

- the folder holds exactly the 58 served names, and each file's bytes are
  of the type its name is served with;
- every image decodes: PNG chunks with their CRCs, the inflated rows and
  their filters; GIF blocks with every frame's LZW data; JPEG markers;
- images use only what the engine's decoders keep (no PNG alpha channel:
  transparency must be a palette entry), and the toolbar and listing icons
  each share one size;
- every page is ASCII, parses, and carries the ids, handlers and native
  calls the shell and the calculator handler look up;
- every link between pages, style sheets, scripts and images names an
  existing resource.

Usage: resources_check.py [RESOURCE_FOLDER]; exits 1 listing every problem.
resources_check.py --self-test [RESOURCE_FOLDER] damages copies of the
folder in known ways and fails unless each damage is reported.
resources_check.py --up-to-date [RESOURCE_FOLDER] draws the images again
with tools/make_images.py and fails when a committed image differs.
Standard library only.
"""

import html.parser
import os
import re
import shutil
import struct
import sys
import tempfile
import zlib

# name -> (MIME type, charset) as the local scheme serves them
TEXT, IMAGE = "us-ascii", None
HTML, CSS, JS = "text/html", "text/css", "application/x-javascript"
PNG, GIF, JPEG = "image/png", "image/gif", "image/jpeg"
PAGES = ["home.html", "browse.html", "demos.html", "navigation.html",
         "functions.html", "voice.html", "hqvoices.html", "index.html",
         "translate1.html", "newcalc.html", "chrome.html", "loadChrome.html"]
TOOLBAR_IMAGES = [
    "back_default.png", "back_disable.png", "back_over.png", "back_halo.png",
    "back_over_halo.png", "forward_default.png", "forward_disable.png",
    "forward_over.png", "forward_halo.png", "forward_over_halo.png",
    "home_default.png", "home_over.png", "home_halo.png", "stop.png",
    "stop_halo.png", "stop_over.png", "microphone.png", "microphone_over.png",
    "microphone_halo.png", "magnifier_zoom_in.png", "magnifier_over.png",
    "magnifier_halo.png", "phone_sound.png", "phone_halo.png", "phone_over.png"]
LISTING_IMAGES = ["up.png", "up001.png", "up002.png", "up004.png"]
OTHER_PNG = ["fade1.png", "network_local.png", "find.png", "calc.png",
             "lphoto.png", "translate.png", "document.png", "offline.png",
             "savetoarchive.png", "savetoarchive_disabled.png", "online.png",
             "online_disabled.png"]

RESOURCES = {}
RESOURCES.update({n: (HTML, TEXT) for n in PAGES})
RESOURCES.update({"style.css": (CSS, TEXT), "calculator.css": (CSS, TEXT),
                  "calculator1.js": (JS, TEXT)})
RESOURCES.update({n: (PNG, IMAGE) for n in
                  LISTING_IMAGES + TOOLBAR_IMAGES + OTHER_PNG})
RESOURCES.update({"smallGlobe.gif": (GIF, IMAGE),
                  "gradient1.jpg": (JPEG, IMAGE)})

SIGNATURES = {PNG: b"\x89PNG\r\n\x1a\n", GIF: b"GIF8", JPEG: b"\xff\xd8"}

CHROME_IDS = ["contentFrame", "urlBar", "documentTitle", "statusBar",
              "throbber", "saveToArchiveIcon", "onlineStatusIcon",
              "authDialog", "authOkButton", "authUser", "authPass",
              "alertBar", "alertMessage"]
CALCULATOR_IDS = (["key%d" % d for d in range(10)] +
                  ["keyplus", "keyminus", "keytimes", "keydivide", "keypush",
                   "keysign", "clearentry", "clear", "backspace"])
# labels whose spoken names the button code replaces on the calculator page
CALCULATOR_LABELS = {"clear": "C ", "clearentry": "Ce", "keytimes": "* ",
                     "keyminus": "- ", "keydivide": "/ ", "keyplus": "+ "}
VOICE_WORDS = (["BACKWARD", "FORWARD", "ENTER", "IOWA", "INDIRECT", "OHIO",
                "PACIFIC", "QUEBEC", "YELLOW", "ZERO", "ONE", "NINE", "SPACE",
                "ERASE", "DOT", "UP", "DOWN", "LEFT", "RIGHT", "COLON",
                "SLASH", "AT", "STOP", "HOME", "SPEAK", "QUIT"])
# natives each chrome page's scripts must call
CHROME_NATIVES = {
    "loadChrome.html": ["suspendDraw"],
    "chrome.html": ["resumeDraw", "invalidate", "draw", "getDefaultUrl",
                    "JSpeak", "ZoomIncrement", "ToggleSpeech", "DoRecognize",
                    "StopReady"],
}


class Problems(list):
    def add(self, name, text):
        self.append("%s: %s" % (name, text))


# ----------------------------------------------------------------------------
# images


def check_png(data):
    """Decodes a PNG; answers (width, height, colour type)."""
    if data[:8] != SIGNATURES[PNG]:
        raise ValueError("no PNG signature")
    pos, chunks = 8, []
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError("truncated chunk")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError("bad CRC in %r" % kind)
        chunks.append((kind, body))
        pos += 12 + length
    kinds = [k for k, _ in chunks]
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND":
        raise ValueError("chunks must run from IHDR to IEND")
    width, height, depth, ctype, comp, filt, interlace = struct.unpack(
        ">IIBBBBB", chunks[0][1])
    if depth != 8 or comp or filt or interlace:
        raise ValueError("unexpected depth or method")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    palette = [b for k, b in chunks if k == b"PLTE"]
    if ctype == 3 and not palette:
        raise ValueError("palette image without PLTE")
    raw = zlib.decompress(b"".join(b for k, b in chunks if k == b"IDAT"))
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise ValueError("IDAT holds %d bytes, not %d" %
                         (len(raw), height * (stride + 1)))
    previous = bytearray(stride)
    for y in range(height):
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        ftype = raw[y * (stride + 1)]
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if ftype == 1:
                row[i] = (row[i] + left) & 0xFF
            elif ftype == 2:
                row[i] = (row[i] + up) & 0xFF
            elif ftype == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif ftype == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc \
                    else corner
                row[i] = (row[i] + pred) & 0xFF
            elif ftype != 0:
                raise ValueError("unknown filter %d" % ftype)
        if ctype == 3 and max(row) * 3 >= len(palette[0]):
            raise ValueError("palette index beyond PLTE")
        previous = row
    return width, height, ctype


def lzw_decode(data, min_size, count):
    clear, end = 1 << min_size, (1 << min_size) + 1
    size = min_size + 1
    table = [[i] for i in range(clear)] + [None, None]
    out, prev = [], None
    bits = nbits = pos = 0
    while len(out) < count:
        while nbits < size:
            if pos >= len(data):
                raise ValueError("LZW data ended early")
            bits |= data[pos] << nbits
            nbits += 8
            pos += 1
        code = bits & ((1 << size) - 1)
        bits >>= size
        nbits -= size
        if code == clear:
            size = min_size + 1
            table = table[:end + 1]
            prev = None
            continue
        if code == end:
            break
        if prev is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
            table.append(prev + entry[:1])
        elif code == len(table):
            entry = prev + prev[:1]
            table.append(entry)
        else:
            raise ValueError("LZW code %d beyond the table" % code)
        out += entry
        prev = entry
        if len(table) == (1 << size) and size < 12:
            size += 1
    return out


def check_gif(data):
    """Decodes every frame; answers (width, height, frame count)."""
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        raise ValueError("no GIF header")
    width, height, flags = struct.unpack("<HHB", data[6:11])
    pos = 13
    table = 0
    if flags & 0x80:
        table = 1 << ((flags & 7) + 1)
        pos += 3 * table
    frames = 0

    def sub_blocks(pos):
        chunks = []
        while True:
            n = data[pos]
            pos += 1
            if n == 0:
                return b"".join(chunks), pos
            chunks.append(data[pos:pos + n])
            pos += n

    while True:
        if pos >= len(data):
            raise ValueError("no trailer")
        block = data[pos]
        pos += 1
        if block == 0x3B:
            break
        if block == 0x21:
            pos += 1
            _, pos = sub_blocks(pos)
        elif block == 0x2C:
            left, top, w, h, iflags = struct.unpack("<HHHHB",
                                                    data[pos:pos + 9])
            pos += 9
            colours = table
            if iflags & 0x80:
                colours = 1 << ((iflags & 7) + 1)
                pos += 3 * colours
            if not colours:
                raise ValueError("frame without a colour table")
            if w == 0 or h == 0 or left + w > width or top + h > height:
                raise ValueError("frame outside the screen")
            min_size = data[pos]
            lzw, pos = sub_blocks(pos + 1)
            pixels = lzw_decode(lzw, min_size, w * h)
            if len(pixels) != w * h:
                raise ValueError("frame %d has %d of %d pixels" %
                                 (frames, len(pixels), w * h))
            if max(pixels) >= colours:
                raise ValueError("pixel index beyond the colour table")
            frames += 1
        else:
            raise ValueError("unknown block 0x%02x" % block)
    if not frames:
        raise ValueError("no image")
    return width, height, frames


def check_jpeg(data):
    """Walks the markers of a baseline JPEG; answers (width, height)."""
    if data[:2] != SIGNATURES[JPEG] or data[-2:] != b"\xff\xd9":
        raise ValueError("must start with SOI and end with EOI")
    pos, size, seen = 2, None, set()
    while True:
        if data[pos] != 0xFF:
            raise ValueError("marker expected at %d" % pos)
        marker = data[pos + 1]
        (length,) = struct.unpack(">H", data[pos + 2:pos + 4])
        seen.add(marker)
        if marker == 0xC0:
            _, h, w, comps = struct.unpack(">BHHB", data[pos + 4:pos + 10])
            size = (w, h)
        elif 0xC1 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            raise ValueError("not a baseline JPEG (marker 0x%02x)" % marker)
        pos += 2 + length
        if marker == 0xDA:
            break
    for needed, what in ((0xC0, "SOF0"), (0xC4, "DHT"), (0xDB, "DQT")):
        if needed not in seen:
            raise ValueError("no %s" % what)
    # entropy data: every 0xFF is stuffed or a restart marker
    for m in re.finditer(b"\xff(.)", data[pos:-2], re.S):
        if m.group(1) != b"\0" and not 0xD0 <= m.group(1)[0] <= 0xD7:
            raise ValueError("stray marker in the scan data")
    return size


def check_images(folder, problems):
    sizes = {}
    for name, (mime, _) in sorted(RESOURCES.items()):
        if mime not in (PNG, GIF, JPEG):
            continue
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        data = open(path, "rb").read()
        try:
            if mime == PNG:
                w, h, ctype = check_png(data)
                if ctype in (4, 6):
                    problems.add(name, "alpha channel; the engine strips it, "
                                 "so transparency must be a palette entry")
            elif mime == GIF:
                w, h, frames = check_gif(data)
                if frames < 2 or b"NETSCAPE2.0" not in data:
                    problems.add(name, "the throbber must be a looping "
                                 "animation")
            else:
                w, h = check_jpeg(data)
            sizes[name] = (w, h)
        except (ValueError, IndexError, struct.error, zlib.error) as e:
            problems.add(name, "does not decode: %s" % e)
    for group, names in (("toolbar", TOOLBAR_IMAGES),
                         ("listing", LISTING_IMAGES)):
        found = set(sizes.get(n) for n in names if n in sizes)
        if len(found) > 1:
            problems.add(group + " images", "sizes differ: %s" %
                         sorted(found))
    return sizes


# ----------------------------------------------------------------------------
# pages


class PageParser(html.parser.HTMLParser):
    """Collects elements by id, the links and the script and style text."""

    LINK_ATTRS = {"a": "href", "img": "src", "link": "href",
                  "script": "src", "iframe": "src", "frame": "src",
                  "form": "action"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []       # (tag, attribute dict)
        self.by_id = {}
        self.links = []
        self.script = []         # all script text: SCRIPT elements, handlers
        self.inline = []         # the text of SCRIPT elements only
        self.style = []
        self.open_tag = None

    def handle_starttag(self, tag, attrs):
        attributes = {k: ("" if v is None else v) for k, v in attrs}
        self.elements.append((tag, attributes))
        if "id" in attributes:
            self.by_id.setdefault(attributes["id"], []).append(
                (tag, attributes))
        link = attributes.get(self.LINK_ATTRS.get(tag, ""), None)
        if link:
            self.links.append(link)
        if tag == "body" and attributes.get("background"):
            self.links.append(attributes["background"])
        for k, v in attributes.items():
            if k.startswith("on"):
                self.script.append(v)
            if k == "style":
                self.style.append(v)
        self.open_tag = tag

    def handle_endtag(self, tag):
        self.open_tag = None

    def handle_data(self, data):
        if self.open_tag == "script":
            self.script.append(data)
            self.inline.append(data)
        elif self.open_tag == "style":
            self.style.append(data)


def local_target(link):
    """The resource name a link refers to, or None for outside links."""
    link = link.split("#")[0].split("?")[0]
    lower = link.lower()
    if lower.startswith("local://"):
        return link[len("local://"):]
    if re.match(r"^[a-z]+:", lower) or link == "":
        return None
    return link


def check_links(name, links, problems):
    for link in links:
        target = local_target(link)
        if target is not None and target not in RESOURCES:
            problems.add(name, "link to missing resource %r" % link)


def css_links(text):
    return re.findall(r"url\(\s*['\"]?([^'\")]+)['\"]?\s*\)", text)


def script_links(text):
    return re.findall(r"[\"']((?:local://)?[A-Za-z0-9_]+\.(?:png|gif|jpg|html"
                      r"|css|js))[\"']", text)


def calls(text, native):
    return re.search(r"\b%s\s*\(" % native, text) is not None


def check_chrome(pages, problems):
    load, chrome = pages["loadChrome.html"], pages["chrome.html"]
    for page, file, handler in ((load, "loadChrome.html", "chromeLoadHandler"),
                                (chrome, "chrome.html", "chromeLoadHandler2")):
        bodies = [a for t, a in page.elements if t == "body"]
        if not bodies or bodies[0].get("eventhandler") != handler:
            problems.add(file, "BODY must name %s" % handler)
        if not bodies or not bodies[0].get("onload"):
            problems.add(file, "BODY needs an onload script")
        text = "\n".join(page.script)
        for native in CHROME_NATIVES[file]:
            if not calls(text, native):
                problems.add(file, "never calls %s" % native)
    if not re.search(r"chrome\.html", "\n".join(load.script)):
        problems.add("loadChrome.html", "script does not load chrome.html")
    for ident in CHROME_IDS:
        if len(chrome.by_id.get(ident, [])) != 1:
            problems.add("chrome.html", "needs exactly one element %r" % ident)
    frame = chrome.by_id.get("contentFrame", [("", {})])[0]
    if frame[0] != "iframe" or "quarantine" not in frame[1]:
        problems.add("chrome.html", "contentFrame must be a quarantined IFRAME")
    ok = chrome.by_id.get("authOkButton", [("", {})])[0][1]
    if ok.get("eventhandler") != "chromeAuthHandler":
        problems.add("chrome.html", "authOkButton must name chromeAuthHandler")
    text = "\n".join(chrome.script)
    if not re.search(r"contentFrame", text) or not calls(text, "getDefaultUrl"):
        problems.add("chrome.html", "onload must load getDefaultUrl() into "
                     "contentFrame")
    for image in TOOLBAR_IMAGES:
        if image not in text and not any(
                a.get("src") == image for _, a in chrome.elements):
            problems.add("chrome.html", "toolbar never shows %s" % image)
    for word in ("backward", "forward", "home", "stop", "zoom", "speak",
                 "voice"):
        if not re.search(r"[\"']%s[\"']" % word, text):
            problems.add("chrome.html", "toolbar never speaks %r" % word)


def check_calculator(page, problems):
    name = "newcalc.html"
    for ident in CALCULATOR_IDS:
        found = page.by_id.get(ident, [])
        if len(found) != 1:
            problems.add(name, "needs exactly one element %r" % ident)
            continue
        tag, attrs = found[0]
        if tag != "input" or attrs.get("type") != "submit":
            problems.add(name, "%s must be a submit button" % ident)
        if attrs.get("eventhandler") != "CalculatorDemo":
            problems.add(name, "%s must name CalculatorDemo" % ident)
        label = CALCULATOR_LABELS.get(ident)
        if label is not None and attrs.get("value") != label:
            problems.add(name, "%s must be labelled %r" % (ident, label))
    if "calcdisplay" not in page.by_id:
        problems.add(name, "no calcdisplay element")
    # the handler relies on the form sending nothing: no action, no names
    forms = [a for t, a in page.elements if t == "form"]
    if len(forms) != 1 or forms[0].get("action"):
        problems.add(name, "needs one form without an action")
    named = [a.get("name") for t, a in page.elements
             if t in ("input", "select", "textarea") and a.get("name")]
    if named:
        problems.add(name, "form fields must not have names: %s" % named)


def check_image_sizes(name, parser, sizes, problems):
    """IMG width and height, where given, are the image's own size, so no
    page scales a built-in image."""
    for tag, attrs in parser.elements:
        target = local_target(attrs.get("src", "")) if tag == "img" else None
        if target in sizes and ("width" in attrs or "height" in attrs):
            given = (attrs.get("width"), attrs.get("height"))
            if given != tuple(str(v) for v in sizes[target]):
                problems.add(name, "%s drawn at %sx%s, it is %dx%d" %
                             ((target,) + given + sizes[target]))


def check_pages(folder, problems, sizes):
    pages = {}
    for name, (mime, _) in sorted(RESOURCES.items()):
        path = os.path.join(folder, name)
        if mime not in (HTML, CSS, JS) or not os.path.exists(path):
            continue
        data = open(path, "rb").read()
        try:
            text = data.decode("ascii")
        except UnicodeDecodeError as e:
            problems.add(name, "not ASCII (served as us-ascii): %s" % e)
            text = data.decode("latin-1")
        if mime == CSS:
            check_links(name, css_links(text), problems)
            continue
        if mime == JS:
            check_links(name, script_links(text), problems)
            continue
        parser = PageParser()
        parser.feed(text)
        parser.close()
        pages[name] = parser
        if not any(t == "title" for t, _ in parser.elements):
            problems.add(name, "no TITLE")
        check_links(name, parser.links, problems)
        check_image_sizes(name, parser, sizes, problems)
        check_links(name, css_links("\n".join(parser.style)), problems)
        check_links(name, script_links("\n".join(parser.script)), problems)
        for ident, found in parser.by_id.items():
            if len(found) > 1:
                problems.add(name, "id %r used %d times" % (ident, len(found)))
    if len(pages) == len(PAGES):
        check_chrome(pages, problems)
        check_calculator(pages["newcalc.html"], problems)
        voice = open(os.path.join(folder, "voice.html")).read()
        for word in VOICE_WORDS:
            if not re.search(r"\b%s\b" % word, voice):
                problems.add("voice.html", "does not explain %s" % word)
        home_links = [local_target(l) for l in pages["home.html"].links]
        for wanted in ("browse.html", "demos.html", "index.html"):
            if wanted not in home_links:
                problems.add("home.html", "no link to %s" % wanted)
        if not any(l.startswith("file:") for l in pages["home.html"].links):
            problems.add("home.html", "no link to the file system")
        guide = [local_target(l) for l in pages["demos.html"].links]
        for wanted in ("navigation.html", "functions.html", "voice.html"):
            if wanted not in guide:
                problems.add("demos.html", "no link to %s" % wanted)


# ----------------------------------------------------------------------------


def check(folder):
    problems = Problems()
    present = set(os.listdir(folder))
    for name in sorted(set(RESOURCES) - present):
        problems.add(name, "missing")
    for name in sorted(present - set(RESOURCES)):
        problems.add(name, "in the folder but not a served resource")
    for name, (mime, _) in sorted(RESOURCES.items()):
        path = os.path.join(folder, name)
        if name in present and mime in SIGNATURES:
            with open(path, "rb") as f:
                if not f.read(8).startswith(SIGNATURES[mime]):
                    problems.add(name, "contents are not of its type")
    sizes = check_images(folder, problems)
    check_pages(folder, problems, sizes)
    return problems


# ----------------------------------------------------------------------------
# self test: each damage must be reported


def edit(name, old, new):
    def apply(folder):
        path = os.path.join(folder, name)
        data = open(path, "rb").read()
        if old.encode() not in data:
            raise AssertionError("%s does not contain %r" % (name, old))
        open(path, "wb").write(data.replace(old.encode(), new.encode(), 1))
    return apply


def rewrite(name, change):
    def apply(folder):
        path = os.path.join(folder, name)
        data = open(path, "rb").read()
        open(path, "wb").write(change(data))
    return apply


def flip_idat_byte(data):
    at = data.index(b"IDAT") + 10
    return data[:at] + bytes([data[at] ^ 0x55]) + data[at + 1:]


def rgba_png(data):
    rows = b"".join(b"\0" + b"\x10\x20\x30\xff" * 24 for _ in range(24))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (SIGNATURES[PNG] +
            chunk(b"IHDR", struct.pack(">IIBBBBB", 24, 24, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def remove(name):
    return lambda folder: os.remove(os.path.join(folder, name))


def add(name):
    return lambda folder: open(os.path.join(folder, name), "wb").write(b"x")


def copy_over(source, target):
    return lambda folder: shutil.copy(os.path.join(folder, source),
                                      os.path.join(folder, target))


DAMAGES = [
    ("a missing image", remove("up004.png"), "up004.png: missing"),
    ("a stray file", add("stray.png"), "not a served resource"),
    ("a corrupt PNG", rewrite("back_over.png", flip_idat_byte), "bad CRC"),
    ("a PNG with alpha", rewrite("stop.png", rgba_png), "alpha channel"),
    ("a toolbar image of another size", copy_over("up.png", "home_over.png"),
     "sizes differ"),
    ("a cut GIF", rewrite("smallGlobe.gif", lambda d: d[:len(d) // 2]),
     "smallGlobe.gif: does not decode"),
    ("a JPEG without its end", rewrite("gradient1.jpg", lambda d: d[:-2]),
     "gradient1.jpg: does not decode"),
    ("PNG bytes under a GIF name", copy_over("up.png", "smallGlobe.gif"),
     "contents are not of its type"),
    ("a chrome id gone", edit("chrome.html", 'id="urlBar"', 'id="urlbar2"'),
     "'urlBar'"),
    ("an open content frame", edit("chrome.html", " quarantine ", " "),
     "quarantined IFRAME"),
    ("an unbound OK button", edit("chrome.html", '"chromeAuthHandler"',
                                  '"chromeAuth"'), "chromeAuthHandler"),
    ("a start page without its handler",
     edit("loadChrome.html", 'eventhandler="chromeLoadHandler"', ""),
     "chromeLoadHandler"),
    ("a chrome that never resumes drawing",
     edit("chrome.html", "resumeDraw();", ""), "resumeDraw"),
    ("a calculator label changed", edit("newcalc.html", 'value="C "',
                                        'value="C"'), "labelled"),
    ("a named calculator field", edit("newcalc.html", 'id="calcdisplay"',
                                      'id="calcdisplay" name="d"'),
     "must not have names"),
    ("a calculator key without the handler",
     edit("newcalc.html", 'id="key5" class="digit" value="5" '
          'eventhandler="CalculatorDemo"', 'id="key5" class="digit" value="5"'),
     "key5 must name CalculatorDemo"),
    ("a broken page link", edit("home.html", '"demos.html"', '"demo.html"'),
     "missing resource 'demo.html'"),
    ("a broken style sheet image", edit("style.css", "fade1.png", "fade2.png"),
     "fade2.png"),
    ("a script naming a missing image",
     edit("chrome.html", '"stop_over.png"', '"stop_hover.png"'),
     "stop_hover.png"),
    ("a non-ASCII page", edit("index.html", "Lorvasil 1.1", "Lorvasil \xe9"),
     "not ASCII"),
    ("an image drawn at another size",
     edit("home.html", '"find.png" width="20"', '"find.png" width="24"'),
     "find.png drawn at 24x20"),
    ("a still throbber", rewrite("smallGlobe.gif", lambda d: d.replace(
        b"NETSCAPE2.0", b"NETSCAPE2.1")), "looping animation"),
    ("a voice word left out", edit("voice.html", ">PACIFIC<", "><"),
     "PACIFIC"),
]


def self_test(folder):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        for what, damage, expected in [("nothing", None, None)] + DAMAGES:
            copy = os.path.join(scratch, "copy")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(folder, copy)
            if damage:
                damage(copy)
            problems = check(copy)
            if expected is None and problems:
                failures.append("the undamaged folder reports: %s" % problems)
            elif expected and not any(expected in p for p in problems):
                failures.append("%s is not reported as %r (got %s)" %
                                (what, expected, problems))
    for f in failures:
        print(f)
    if failures:
        return 1
    print("all %d damages were reported" % len(DAMAGES))
    return 0


# ----------------------------------------------------------------------------
# the committed images are what the generator draws


def png_content(data):
    """The chunks that make the picture, with IDAT inflated, so that another
    zlib build compressing differently still compares equal."""
    pos, parts, idat = 8, [], b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IDAT":
            idat += body
        elif kind != b"IEND":
            parts.append((kind, body))
        pos += 12 + length
    return parts, zlib.decompress(idat)


def up_to_date(folder):
    tools = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                         "..", "tools")
    sys.dont_write_bytecode = True  # leave the source tree as it is
    sys.path.insert(0, tools)
    import make_images
    stale = []
    for name, image in sorted(make_images.build_all().items()):
        drawn = image[2]
        path = os.path.join(folder, name)
        committed = open(path, "rb").read() if os.path.exists(path) else b""
        if name.endswith(".png") and committed[:8] == SIGNATURES[PNG]:
            same = png_content(drawn) == png_content(committed)
        else:
            same = drawn == committed
        if not same:
            stale.append(name)
    for name in stale:
        print("%s: differs from what tools/make_images.py draws; run it and "
              "commit the result" % name)
    if stale:
        return 1
    print("the images in %s are what tools/make_images.py draws" % folder)
    return 0


def main(argv):
    args = argv[1:]
    mode = args[0] if args[:1] in (["--self-test"], ["--up-to-date"]) else ""
    if mode:
        args = args[1:]
    folder = args[0] if args else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
    if mode == "--self-test":
        return self_test(folder)
    if mode == "--up-to-date":
        return up_to_date(folder)
    if len(RESOURCES) != 58:
        print("the resource table must name 58 entries, not %d" %
              len(RESOURCES))
        return 1
    problems = check(folder)
    for p in problems:
        print(p)
    if problems:
        print("%d problem(s) in %s" % (len(problems), folder))
        return 1
    print("all %d resources in %s are good" % (len(RESOURCES), folder))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
