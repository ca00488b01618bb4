#!/usr/bin/python3
"""Pictures decoded by `lorvasil-headless image`, checked against readers
nobody here wrote: Pillow for PNG and BMP, djpeg (-dct fast -nosmooth) for
JPEG and ImageMagick's -coalesce for GIF frames.

Cases: the images in resources/, a bounded sample of the pictures under
/usr/share, and odd files made here (low-bit, 16-bit, grey+alpha, tRNS and
interlaced PNGs; progressive, grey and cut-short JPEGs; 1-, 4-, 8- and 24-bit
and V5 BMPs; GIFs with local tables, transparency, disposals, interlace, loop
counts, no trailer and broken LZW), and broken or oversized files that must
end with a one-line error.

Usage: images_check.py LORVASIL_HEADLESS [--keep DIR]
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from make_images import lzw_encode  # noqa: E402

CONVERT = "/usr/bin/convert"  # another convert may come first on the PATH
TOOL = None
WORK = None
failures = []
checked = 0


def fail(name, message):
    failures.append("%s: %s" % (name, message))


def write(name, data):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


# ---------------------------------------------------------------- the tool


def run_tool(path, *args):
    out = os.path.join(WORK, "out-%d.png" % os.getpid())
    if os.path.exists(out):
        os.remove(out)
    p = subprocess.run([TOOL, "image", path, out] + list(args), capture_output=True,
                       text=True, timeout=120)
    info = {"rc": p.returncode, "stderr": p.stderr, "frames_lines": []}
    for line in p.stdout.splitlines():
        words = line.split()
        if words[0] == "frame":
            info["frames_lines"].append([int(words[i]) for i in (1, 2, 3, 4, 5, 7, 9)])
        elif words[0] == "decoder":
            info["decoder"] = words[1]
        elif words[0] == "size":
            info["size"] = (int(words[1]), int(words[2]))
        else:
            info[words[0]] = int(words[1])
    info["pixels"] = None
    if os.path.exists(out):
        im = Image.open(out)
        if im.mode != "RGBA":
            fail(path, "output is %s, not RGBA" % im.mode)
        info["pixels"] = list(im.convert("RGBA").getdata())
    return info


def same_pixels(name, ours, reference, size):
    """Alpha must agree; colours only where the pixel is drawn."""
    global checked
    checked += 1
    if ours is None:
        fail(name, "no picture written")
        return
    if len(ours) != len(reference):
        fail(name, "%d pixels, reference %d" % (len(ours), len(reference)))
        return
    w = size[0]
    for i, (a, b) in enumerate(zip(ours, reference)):
        if (a[3] == 0) != (b[3] == 0) or (b[3] != 0 and a[:3] != b[:3]):
            fail(name, "pixel (%d,%d) is %s, reference %s" % (i % w, i // w, a, b))
            return


def expect_decoded(name, path, reference, size=None, args=(), status=0, decoder=None):
    info = run_tool(path, *args)
    want_rc = 0 if status == 0 else 1
    if info["rc"] != want_rc or info.get("status") != status:
        fail(name, "exit %d status %s (want %d, %d): %s" %
             (info["rc"], info.get("status"), want_rc, status, info["stderr"].strip()))
        return info
    if decoder and info.get("decoder") != decoder:
        fail(name, "decoder %s, want %s" % (info.get("decoder"), decoder))
    if size and info["size"] != size:
        fail(name, "size %s, reference %s" % (info["size"], size))
        return info
    if reference is not None:
        same_pixels(name, info["pixels"], reference, info["size"])
    return info


def expect_refused(name, path, error, args=()):
    global checked
    checked += 1
    info = run_tool(path, *args)
    lines = info["stderr"].strip().splitlines()
    want = "not decoded (error %d)" % error
    if info["rc"] == 0 or len(lines) != 1 or not lines[0].endswith(want):
        fail(name, "exit %d, stderr %r (want %r)" % (info["rc"], info["stderr"], want))


# ---------------------------------------------------------------- references


def pillow_reference(path, png):
    """RGBA pixels as our decoders mean them: alpha dropped, a palette PNG's
    first tRNS entry below 128 transparent, 16-bit samples cut to 8."""
    im = Image.open(path)
    im.load()
    size = im.size
    if im.mode == "P":
        index = list(im.getdata())
        palette = im.getpalette() or []
        key = None
        trns = im.info.get("transparency") if png else None
        if isinstance(trns, bytes):
            key = next((i for i, a in enumerate(trns) if a < 128), None)
        elif isinstance(trns, int):
            key = trns
        out = []
        for i in index:
            if i == key:
                out.append((0, 0, 0, 0))
            else:
                out.append(tuple(palette[3 * i:3 * i + 3]) + (255,))
        return out, size
    if im.mode in ("I", "I;16", "I;16B"):
        return [(v >> 8, v >> 8, v >> 8, 255) for v in im.getdata()], size
    if im.mode == "RGBA":
        return [p[:3] + (255,) for p in im.getdata()], size
    if im.mode == "LA":
        return [(p[0], p[0], p[0], 255) for p in im.getdata()], size
    return [p + (255,) for p in im.convert("RGB").getdata()], size


def read_pnm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    kind, w, h = fields[0], int(fields[1]), int(fields[2])
    body = data[pos:]
    if kind == b"P6":
        return [tuple(body[3 * i:3 * i + 3]) + (255,) for i in range(w * h)], (w, h)
    if kind == b"P5":
        return [(v, v, v, 255) for v in body[:w * h]], (w, h)
    return None, (w, h)


def djpeg_reference(path, scale=None):
    args = ["djpeg", "-dct", "fast", "-nosmooth"]
    if scale:
        args += ["-scale", scale]
    p = subprocess.run(args + [path], capture_output=True, timeout=120)
    if p.returncode != 0 or not p.stdout:
        return None, None
    return read_pnm(p.stdout)


def magick_frames(path):
    """The coalesced frames as RGBA lists and the canvas size."""
    folder = tempfile.mkdtemp(dir=WORK)
    p = subprocess.run([CONVERT, path, "-coalesce", "-depth", "8", "+adjoin",
                        "PNG32:" + os.path.join(folder, "f-%04d.png")], capture_output=True, timeout=120)
    if p.returncode != 0:
        return None, None
    frames, size = [], None
    for name in sorted(os.listdir(folder)):
        im = Image.open(os.path.join(folder, name)).convert("RGBA")
        size = im.size
        frames.append([(0, 0, 0, 0) if px[3] == 0 else px[:3] + (255,) for px in im.getdata()])
    return frames, size


def check_gif_frames(name, path, status=0):
    info = expect_decoded(name, path, None, status=status, decoder="gif")
    if info.get("status") != status or "size" not in info:
        return info
    frames, size = magick_frames(path)
    if frames is None:
        fail(name, "ImageMagick cannot read it")
        return info
    if size != info["size"]:
        return info  # the screen is not the frames' extent, which is what we draw
    if len(frames) != info["frames"]:
        fail(name, "%d frames, ImageMagick %d" % (info["frames"], len(frames)))
        return info
    for n in range(len(frames)):
        ours = info if n == 0 else run_tool(path, "--frame", str(n))
        same_pixels("%s frame %d" % (name, n), ours["pixels"], frames[n], size)
    return info


def gif_comparable(info):
    """ImageMagick clears only a disposed frame's rectangle; we clear
    everything.  They agree when every frame disposed to the background
    covers the whole picture."""
    w, h = info["size"]
    for i, left, top, fw, fh, delay, disposal in info["frames_lines"]:
        if disposal == 2 and (left, top, fw, fh) != (0, 0, w, h):
            return False
        if disposal > 3:
            return False
    return True


# ---------------------------------------------------------------- PNG writer


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def make_png(width, height, depth, colour_type, rows, palette=None, trns=None):
    """rows: lists of samples (each pixel's channels flattened)."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        if depth < 8:
            bits, n = 0, 0
            for v in row:
                bits = (bits << depth) | v
                n += depth
                if n == 8:
                    raw.append(bits)
                    bits, n = 0, 0
            if n:
                raw.append(bits << (8 - n))
        elif depth == 8:
            raw += bytes(row)
        else:
            for v in row:
                raw += struct.pack(">H", v)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    if palette:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(bytes(raw)))
    data += chunk(b"IEND", b"")
    return data


def png_cases():
    w, h = 13, 7
    for depth in (1, 2, 4, 8, 16):
        top = (1 << depth) - 1
        rows = [[(x * 3 + y * 5) % (top + 1) for x in range(w)] for y in range(h)]
        yield "grey%d" % depth, make_png(w, h, depth, 0, rows)
    for depth in (1, 2, 4, 8):
        n = min(1 << depth, 200)
        palette = [((i * 37) % 256, (i * 91) % 256, (255 - i * 13) % 256) for i in range(n)]
        rows = [[(x + 2 * y) % n for x in range(w)] for y in range(h)]
        yield "palette%d" % depth, make_png(w, h, depth, 3, rows, palette)
    rows = [[(x + y) % 3 for x in range(w)] for y in range(h)]
    three = [(200, 10, 10), (10, 200, 10), (10, 10, 200)]
    yield "palette-trns", make_png(w, h, 8, 3, rows, three, bytes([255, 0, 0]))
    # The transparent entry has the colour of another entry: only the
    # transparent index may vanish.
    same = [(0, 0, 0), (0, 0, 0), (255, 255, 255)]
    yield "palette-trns-shared-colour", make_png(w, h, 2, 3, rows, same, bytes([255, 0]))
    for depth in (8, 16):
        top = (1 << depth) - 1
        rgb = [[v for x in range(w) for v in ((x * 20) % (top + 1), (y * 40) % (top + 1),
                                               (x * y * 7) % (top + 1))] for y in range(h)]
        yield "rgb%d" % depth, make_png(w, h, depth, 2, rgb)
        rgba = [[v for x in range(w) for v in ((x * 20) % (top + 1), (y * 40) % (top + 1),
                                                top // 2, (x * 30) % (top + 1))] for y in range(h)]
        yield "rgba%d" % depth, make_png(w, h, depth, 6, rgba)
        ga = [[v for x in range(w) for v in ((x * 19) % (top + 1), (y * 33) % (top + 1))]
              for y in range(h)]
        yield "grey-alpha%d" % depth, make_png(w, h, depth, 4, ga)
    grey = [[(x * 20) % 256 for x in range(w)] for y in range(h)]
    yield "grey-trns", make_png(w, h, 8, 0, grey, trns=struct.pack(">H", 0))
    rgb = [[v for x in range(w) for v in (x * 20, y * 30, 100)] for y in range(h)]
    yield "rgb-trns", make_png(w, h, 8, 2, rgb, trns=struct.pack(">HHH", 0, 0, 100))


def check_png():
    for name, data in png_cases():
        path = write(name + ".png", data)
        reference, size = pillow_reference(path, True)
        expect_decoded("png " + name, path, reference, size, decoder="png")
        # The same picture interlaced (written by ImageMagick).
        if name in ("rgb8", "palette8", "grey8", "grey2"):
            laced = os.path.join(WORK, name + "-adam7.png")
            subprocess.run([CONVERT, path, "-interlace", "PNG", laced], check=True)
            with open(laced, "rb") as f:
                if f.read(29)[28] != 1:
                    fail("png " + name + " interlaced", "ImageMagick did not interlace it")
            reference, size = pillow_reference(laced, True)
            expect_decoded("png " + name + " interlaced", laced, reference, size)
    # A two-colour grey PNG must show white, not nearly black.
    info = run_tool(os.path.join(WORK, "grey1.png"))
    if info["pixels"] and max(p[0] for p in info["pixels"]) != 255:
        fail("png grey1", "white is not 255")
    good = make_png(13, 7, 8, 2, [[9] * 39] * 7)
    expect_refused("png cut short", write("cut.png", good[:len(good) - 30]), 1)
    broken = bytearray(good)
    broken[40] ^= 0xFF  # inside IDAT: its CRC no longer matches
    expect_refused("png bad crc", write("badcrc.png", bytes(broken)), 2)
    huge = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 30000, 30000, 8, 2, 0, 0, 0))
    expect_refused("png oversized", write("huge.png", huge + chunk(b"IDAT", zlib.compress(b"\0" * 64))), 3)
    mng = b"\x8aMNG\r\n\x1a\n" + b"\0" * 40
    info = run_tool(write("anim.mng", mng))
    if info["rc"] == 0 or "not a picture" not in info["stderr"]:
        fail("mng refused", info["stderr"])


# ---------------------------------------------------------------- JPEG


def make_ppm(w, h):
    body = bytearray()
    for y in range(h):
        for x in range(w):
            body += bytes(((x * 255) // w, (y * 255) // h, ((x ^ y) * 7) % 256))
    return b"P6\n%d %d\n255\n" % (w, h) + bytes(body)


def cjpeg(ppm_path, out, *args):
    subprocess.run(["cjpeg"] + list(args) + ["-outfile", out, ppm_path], check=True)
    return out


def check_jpeg():
    ppm = write("src.ppm", make_ppm(61, 43))
    cases = [("baseline", ()), ("progressive", ("-progressive",)), ("grey", ("-grayscale",)),
             ("444", ("-sample", "1x1")), ("restart", ("-restart", "1"))]
    for name, args in cases:
        path = cjpeg(ppm, os.path.join(WORK, name + ".jpg"), *args)
        reference, size = djpeg_reference(path)
        expect_decoded("jpeg " + name, path, reference, size, decoder="jpeg")
    base = os.path.join(WORK, "baseline.jpg")
    with open(base, "rb") as f:
        data = f.read()
    # Cut short: what arrived is kept, as djpeg keeps it.
    cut = write("cut.jpg", data[:len(data) * 6 // 10])
    reference, size = djpeg_reference(cut)
    expect_decoded("jpeg cut short", cut, reference, size)
    # The zoom rule: a local .jpg decodes at 1/4; other spellings do not.
    quarter, qsize = djpeg_reference(base, "1/4")
    full, fsize = djpeg_reference(base)
    for url, ref, size in (("file:///tmp/baseline.jpg", quarter, qsize),
                           ("FILE:///TMP/B.JPEG", quarter, qsize),
                           ("File:///tmp/baseline.jpg", full, fsize),
                           ("file:///tmp/baseline.Jpg", full, fsize),
                           ("http://example.com/baseline.jpg", full, fsize)):
        expect_decoded("jpeg url " + url, base, ref, size, args=("--url", url))
    # A JPEG without JFIF marker is still read by its extension's type.
    exif_like = data[:2] + b"\xff\xe1\x00\x08Exif\x00\x00" + data[2:]
    path = write("nojfif.jpg", exif_like)
    reference, size = djpeg_reference(path)
    expect_decoded("jpeg by extension", path, reference, size, decoder="jpeg")
    expect_refused("jpeg garbage", write("garbage.jpg", data[:20] + bytes(range(256)) * 4), 2)
    expect_refused("jpeg empty after SOI", write("soi.jpg", b"\xff\xd8"), 2)


# ---------------------------------------------------------------- BMP


def make_bmp(w, h, bits, pixels, palette=None, header=40, colours_used=None, gap=0,
             compression=0, offset=None, stored_height=None):
    """pixels: rows top first of indexes, or of (r, g, b) for 24 bits."""
    palette = palette or []
    rowbytes = ((w * bits + 7) // 8 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        if bits == 24:
            for r, g, b in row:
                line += bytes((b, g, r))
        else:
            acc, n = 0, 0
            for v in row:
                acc = (acc << bits) | v
                n += bits
                if n == 8:
                    line.append(acc)
                    acc, n = 0, 0
            if n:
                line.append(acc << (8 - n))
        line += b"\0" * (rowbytes - len(line))
        body += line
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", header, w, stored_height if stored_height is not None else h,
                       1, bits, compression, len(body), 2835, 2835,
                       len(palette) if colours_used is None else colours_used, 0)
    info += b"\0" * (header - 40)
    start = 14 + len(info) + len(table) + gap
    if offset is not None:
        start = offset
    head = struct.pack("<2sIHHI", b"BM", start + len(body), 0, 0, start)
    return head + info + table + b"\xAA" * gap + bytes(body)


def check_bmp():
    def indexed(w, h, n):
        return [[(x * 3 + y) % n for x in range(w)] for y in range(h)]

    def colours(n):
        return [((i * 53) % 256, (i * 101) % 256, (i * 29 + 7) % 256) for i in range(n)]

    rgb = [[((x * 40) % 256, (y * 50) % 256, (x * y * 9) % 256) for x in range(5)] for y in range(4)]
    cases = [
        ("1bit-width10", make_bmp(10, 6, 1, indexed(10, 6, 2), [(0, 0, 0), (255, 255, 255)])),
        ("4bit", make_bmp(7, 5, 4, indexed(7, 5, 16), colours(16))),
        ("8bit", make_bmp(13, 9, 8, indexed(13, 9, 256), colours(256))),
        ("8bit-12-colours", make_bmp(13, 9, 8, indexed(13, 9, 12), colours(12))),
        ("24bit", make_bmp(5, 4, 24, rgb)),
        ("24bit-v5", make_bmp(5, 4, 24, rgb, header=124)),
        ("8bit-v4", make_bmp(13, 9, 8, indexed(13, 9, 40), colours(40), header=108)),
        ("8bit-colours-used-0", make_bmp(13, 9, 8, indexed(13, 9, 256), colours(256), colours_used=0)),
        ("4bit-gap", make_bmp(7, 5, 4, indexed(7, 5, 16), colours(16), gap=10)),
    ]
    for name, data in cases:
        path = write(name + ".bmp", data)
        reference, size = pillow_reference(path, False)
        expect_decoded("bmp " + name, path, reference, size, decoder="bmp")
    one = make_bmp(10, 6, 1, indexed(10, 6, 2), [(0, 0, 0), (255, 255, 255)])
    expect_refused("bmp cut short", write("cut.bmp", one[:-3]), 1)
    expect_refused("bmp rle8", write("rle.bmp", make_bmp(13, 9, 8, indexed(13, 9, 4), colours(4),
                                                       compression=1)), 2)
    expect_refused("bmp offset inside palette",
                   write("inside.bmp", make_bmp(7, 5, 4, indexed(7, 5, 16), colours(16), offset=60)), 2)
    core = struct.pack("<2sIHHI", b"BM", 26 + 12, 0, 0, 26) + struct.pack("<IHHHH", 12, 1, 1, 1, 24)
    expect_refused("bmp core header", write("core.bmp", core + b"\0" * 12), 2)
    expect_refused("bmp top-down", write("topdown.bmp", make_bmp(5, 4, 24, rgb, stored_height=-4)), 2)
    expect_refused("bmp 32 bits", write("32.bmp", make_bmp(5, 4, 24, rgb)[:28] + b"\x20" +
                                        make_bmp(5, 4, 24, rgb)[29:]), 2)
    # 21846 x 65537 x 3 bytes wraps to 196,610 in 32 bits.
    huge = struct.pack("<2sIHHI", b"BM", 54 + 64, 0, 0, 54) + struct.pack(
        "<IiiHHIIiiII", 40, 21846, 65537, 1, 24, 0, 0, 0, 0, 0, 0)
    expect_refused("bmp oversized", write("huge.bmp", huge + b"\0" * 64), 3)


# ---------------------------------------------------------------- GIF


def gif_frame(left, top, w, h, indices, min_size, local=None, interlace=False, control=None):
    data = bytearray()
    if control is not None:
        disposal, delay, transparent = control
        packed = (disposal << 2) | (1 if transparent is not None else 0)
        data += b"\x21\xf9\x04" + bytes([packed]) + struct.pack("<H", delay)
        data += bytes([transparent or 0, 0])
    flags = 0x40 if interlace else 0
    if local:
        bits = max(1, (len(local) - 1).bit_length())
        flags |= 0x80 | (bits - 1)
        local = local + [(0, 0, 0)] * ((1 << bits) - len(local))
    data += b"\x2c" + struct.pack("<HHHHB", left, top, w, h, flags)
    if local:
        data += b"".join(bytes(c) for c in local)
    if interlace:
        order = [r for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for r in range(start, h, step)]
        indices = [indices[r * w + x] for r in order for x in range(w)]
    lzw = lzw_encode(indices, min_size)
    data.append(min_size)
    for i in range(0, len(lzw), 255):
        data.append(len(lzw[i:i + 255]))
        data += lzw[i:i + 255]
    data.append(0)
    return bytes(data)


def make_gif(w, h, frames, palette=None, loops=None, trailer=True):
    bits = max(1, (len(palette) - 1).bit_length()) if palette else 1
    flags = (0x80 | (bits - 1)) if palette else 0
    data = b"GIF89a" + struct.pack("<HHBBB", w, h, flags, 0, 0)
    if palette:
        data += b"".join(bytes(c) for c in palette + [(0, 0, 0)] * ((1 << bits) - len(palette)))
    if loops is not None:
        data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", loops) + b"\0"
    data += b"".join(frames)
    if trailer:
        data += b"\x3b"
    return data


def check_gif():
    pal = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 255, 255),
           (0, 0, 0), (90, 90, 90)]
    w, h = 12, 10

    def pattern(fw, fh, k):
        return [((x + y + k) % 7) + 1 for y in range(fh) for x in range(fw)]

    still = make_gif(w, h, [gif_frame(0, 0, w, h, pattern(w, h, 0), 3)], pal)
    info = check_gif_frames("gif still", write("still.gif", still))
    if info.get("loop") != 1 or info.get("frames_lines", [[0] * 7])[0][5] != -1:
        fail("gif still", "loop %s, delay without graphic control %s" %
             (info.get("loop"), info.get("frames_lines")))
    laced = make_gif(w, h, [gif_frame(0, 0, w, h, pattern(w, h, 2), 3, interlace=True)], pal)
    check_gif_frames("gif interlaced", write("laced.gif", laced))
    # Frames placed, with their own tables, transparency, every disposal.
    local = [(10, 20, 30), (200, 100, 50), (0, 0, 0), (250, 250, 250)]
    frames = [
        gif_frame(0, 0, w, h, pattern(w, h, 1), 3, control=(1, 10, None)),
        gif_frame(2, 3, 5, 4, [(i % 3) + 1 for i in range(20)], 2, local=local, control=(3, 0, 2)),
        gif_frame(1, 1, 6, 6, [(i % 4) for i in range(36)], 3, control=(1, 7, 0)),
        gif_frame(0, 0, w, h, pattern(w, h, 3), 3, control=(2, 5, 4)),
        gif_frame(4, 2, 3, 3, [5] * 9, 3, control=(0, 5, None)),
    ]
    anim = write("anim.gif", make_gif(w, h, frames, pal, loops=2))
    info = check_gif_frames("gif animation", anim)
    if info.get("loop") != 3:
        fail("gif animation", "loop count 2 should play 3 times, got %s" % info.get("loop"))
    delays = [f[5] for f in info.get("frames_lines", [])]
    if delays != [10, 1, 7, 5, 5]:
        fail("gif animation", "delays %s" % delays)
    forever = write("forever.gif", make_gif(w, h, frames[:2], pal, loops=0))
    if run_tool(forever).get("loop") != 0:
        fail("gif loop 0", "does not loop forever")
    # The transparent entry is black and so is another one: only the
    # transparent index vanishes.
    black = [(0, 0, 0), (0, 0, 0), (255, 255, 255), (9, 9, 9)]
    keyed = make_gif(4, 2, [gif_frame(0, 0, 4, 2, [0, 1, 2, 3, 1, 0, 3, 2], 2,
                                      control=(0, 0, 1))], black)
    info = check_gif_frames("gif transparent black", write("keyblack.gif", keyed))
    if info.get("pixels") and info["pixels"][0] != (0, 0, 0, 255):
        fail("gif transparent black", "the opaque black became %s" % (info["pixels"][0],))
    # Two frames and no trailer: kept, status 1.
    cut = write("notrailer.gif", make_gif(w, h, frames[:2], pal, trailer=False))
    info = expect_decoded("gif no trailer", cut, None, status=1)
    if info.get("frames") != 2:
        fail("gif no trailer", "frames %s" % info.get("frames"))
    # A code past the next free one.
    bad = bytearray(still)
    start = bad.index(b"\x2c") + 10 + 2  # min code size, block size
    bad[start] = 0xFF
    bad[start + 1] = 0xFF
    expect_refused("gif broken lzw", write("badlzw.gif", bytes(bad)), 4)
    zero = make_gif(w, h, [gif_frame(0, 0, w, h, pattern(w, h, 0), 3)], pal).replace(
        struct.pack("<HHHHB", 0, 0, w, h, 0), struct.pack("<HHHHB", 0, 0, 0, h, 0))
    expect_refused("gif zero width", write("zero.gif", zero), 2)
    wide = make_gif(w, h, [gif_frame(0, 0, 40000, 1000, [1] * 8, 3)], pal)
    expect_refused("gif oversized frame", write("wide.gif", wide), 3)
    tiny = gif_frame(0, 0, 1, 1, [1], 2)
    expect_refused("gif millions of tiny frames", write("many.gif", make_gif(1, 1, [tiny] * 300000, pal)), 3)
    expect_refused("gif not a gif", write("nogif.gif", b"GIX89a" + b"\0" * 20), 2)


# ---------------------------------------------------------------- real files


def sample(folder, suffixes, limit):
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.lower().endswith(suffixes):
                path = os.path.join(root, name)
                if os.path.isfile(path) and os.path.getsize(path) < 2_000_000:
                    found.append(path)
    return found[:limit]


def check_real(path):
    lower = path.lower()
    if lower.endswith(".png") or lower.endswith(".bmp"):
        try:
            reference, size = pillow_reference(path, lower.endswith(".png"))
        except Exception:
            return
        expect_decoded(path, path, reference, size)
    elif lower.endswith((".jpg", ".jpeg")):
        reference, size = djpeg_reference(path)
        if reference is None:
            return
        expect_decoded(path, path, reference, size)
    elif lower.endswith(".gif"):
        info = run_tool(path)
        if info["rc"] != 0:
            fail(path, info["stderr"].strip())
        elif gif_comparable(info):
            check_gif_frames(path, path)


def main():
    global TOOL, WORK
    TOOL = os.path.abspath(sys.argv[1])
    keep = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--keep" else None
    WORK = keep or tempfile.mkdtemp(prefix="images-check-")
    os.makedirs(WORK, exist_ok=True)
    check_png()
    check_jpeg()
    check_bmp()
    check_gif()
    for path in sample(os.path.join(SOURCE, "resources"), (".png", ".gif", ".jpg"), 100):
        check_real(path)
    every = sample("/usr/share", (".png", ".gif", ".jpg", ".jpeg", ".bmp"), 1 << 30)
    share = []
    for suffixes, limit in (((".png",), 25), ((".gif",), 15), ((".jpg", ".jpeg"), 6), ((".bmp",), 4)):
        share += [p for p in every if p.lower().endswith(suffixes)][:limit]
    for path in share:
        check_real(path)
    for line in failures:
        print("FAIL", line)
    print("%d pictures checked, %d failures" % (checked, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
