#!/usr/bin/env python3
"""Draw the browser's built-in images and write them into resources/.

Every image is described below as a list of shapes (circles, rings,
polygons, strokes, rounded rectangles) with their colours or gradients.  The
shapes are rasterised with 4 x 4 supersampling, flattened onto the colour of
the surface the image is shown on (its matte) and written as palette PNG with
one transparent index, as an animated GIF, or as a baseline JPEG.  Only the
Python standard library is used, so the images can be changed and written
again anywhere:

    python3 tools/make_images.py                 # writes resources/*.png ...
    python3 tools/make_images.py --sheet out.png # also a contact sheet, 4x

The engine's PNG reader keeps palette transparency only (alpha is stripped),
which is why every PNG with transparent parts is a palette image.
"""

import argparse
import math
import os
import struct
import sys
import zlib

SUPERSAMPLE = 4

# Surfaces the images sit on; edges are blended into these colours.
TOOLBAR = "#d6deea"     # chrome toolbar (style in chrome.html)
LISTING = "#fffacd"     # directory listing page background
PAGE = "#ffffff"        # help and home pages (style.css)


# ----------------------------------------------------------------------------
# colours and paints


def rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Paint:
    """A solid colour or a gradient, evaluated at pixel coordinates."""

    def __init__(self, kind, *args):
        self.kind = kind
        self.args = args
        if kind == "solid":
            self.colour = rgb(args[0])

    def at(self, x, y):
        if self.kind == "solid":
            return self.colour
        if self.kind in ("vgrad", "hgrad"):
            p0, c0, p1, c1 = self.args
            p = y if self.kind == "vgrad" else x
            t = min(1.0, max(0.0, (p - p0) / float(p1 - p0)))
            return mix(rgb(c0), rgb(c1), t)
        if self.kind == "rgrad":
            cx, cy, r, c0, c1 = self.args
            t = min(1.0, math.hypot(x - cx, y - cy) / r)
            return mix(rgb(c0), rgb(c1), t)
        raise ValueError(self.kind)


def paint(spec):
    if isinstance(spec, Paint):
        return spec
    if isinstance(spec, str):
        return Paint("solid", spec)
    return Paint(*spec)


# ----------------------------------------------------------------------------
# shapes: each answers a list of closed polygons (filled even-odd)


def circle_points(cx, cy, r, steps=64, a0=0.0, a1=2 * math.pi):
    return [(cx + r * math.cos(a0 + (a1 - a0) * i / steps),
             cy + r * math.sin(a0 + (a1 - a0) * i / steps))
            for i in range(steps + (0 if a1 - a0 >= 2 * math.pi else 1))]


def shape_circle(cx, cy, r):
    return [circle_points(cx, cy, r)]


def shape_ellipse(cx, cy, rx, ry):
    return [[(cx + rx * math.cos(2 * math.pi * i / 64),
              cy + ry * math.sin(2 * math.pi * i / 64)) for i in range(64)]]


def shape_ring(cx, cy, r_in, r_out):
    return [circle_points(cx, cy, r_out), circle_points(cx, cy, r_in)]


def shape_rect(x0, y0, x1, y1):
    return [[(x0, y0), (x1, y0), (x1, y1), (x0, y1)]]


def shape_rrect(x0, y0, x1, y1, r):
    pts = []
    corners = ((x1 - r, y0 + r, -math.pi / 2), (x1 - r, y1 - r, 0.0),
               (x0 + r, y1 - r, math.pi / 2), (x0 + r, y0 + r, math.pi))
    for cx, cy, a in corners:
        pts += circle_points(cx, cy, r, 8, a, a + math.pi / 2)
    return [pts]


def shape_poly(points):
    return [list(points)]


def shape_line(x0, y0, x1, y1, width, caps=True):
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    polys = [[(x0 + nx, y0 + ny), (x1 + nx, y1 + ny),
              (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]]
    return polys


def shape_arc(cx, cy, r, a0, a1, width):
    """A stroked arc; angles in degrees, 0 pointing right, clockwise."""
    a0, a1 = math.radians(a0), math.radians(a1)
    outer = circle_points(cx, cy, r + width / 2, 24, a0, a1)
    inner = circle_points(cx, cy, r - width / 2, 24, a0, a1)
    return [outer + inner[::-1]]


SHAPES = {
    "circle": shape_circle, "ellipse": shape_ellipse, "ring": shape_ring,
    "rect": shape_rect, "rrect": shape_rrect, "poly": shape_poly,
    "line": shape_line, "arc": shape_arc,
}


# ----------------------------------------------------------------------------
# rasteriser


class Canvas:
    def __init__(self, width, height, ss=SUPERSAMPLE):
        self.w, self.h, self.ss = width, height, ss
        n = width * ss * height * ss
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n
        self.a = [0.0] * n

    def fill(self, polys, spec, opacity=1.0):
        """Paints the even-odd interior of the polygons (pixel units)."""
        pnt = paint(spec)
        ss = self.ss
        sw, sh = self.w * ss, self.h * ss
        edges = []
        for poly in polys:
            for i in range(len(poly)):
                x0, y0 = poly[i]
                x1, y1 = poly[(i + 1) % len(poly)]
                if y0 != y1:
                    edges.append((x0 * ss, y0 * ss, x1 * ss, y1 * ss))
        if not edges:
            return
        top = max(0, int(math.floor(min(min(e[1], e[3]) for e in edges))))
        bottom = min(sh, int(math.ceil(max(max(e[1], e[3]) for e in edges))))
        solid = pnt.colour if pnt.kind == "solid" else None
        for j in range(top, bottom):
            yc = j + 0.5
            xs = sorted(x0 + (yc - y0) * (x1 - x0) / (y1 - y0)
                        for x0, y0, x1, y1 in edges
                        if (y0 <= yc < y1) or (y1 <= yc < y0))
            row = j * sw
            for k in range(0, len(xs) - 1, 2):
                start = max(0, int(math.ceil(xs[k] - 0.5)))
                end = min(sw, int(math.ceil(xs[k + 1] - 0.5)))
                for i in range(start, end):
                    c = solid or pnt.at((i + 0.5) / ss, yc / ss)
                    idx = row + i
                    keep = 1.0 - opacity
                    self.r[idx] = c[0] * opacity + self.r[idx] * keep
                    self.g[idx] = c[1] * opacity + self.g[idx] * keep
                    self.b[idx] = c[2] * opacity + self.b[idx] * keep
                    self.a[idx] = opacity + self.a[idx] * keep

    def draw(self, shapes):
        for item in shapes:
            kind, args, spec = item[0], item[1:-1], item[-1]
            opacity = 1.0
            if isinstance(spec, tuple) and spec and spec[0] == "alpha":
                opacity, spec = spec[1], spec[2]
            self.fill(SHAPES[kind](*args), spec, opacity)

    def pixels(self):
        """Averages the samples: a row-major list of (r, g, b, a), alpha
        premultiplied colour in 0..1."""
        ss, sw = self.ss, self.w * self.ss
        out = []
        n = float(ss * ss)
        for y in range(self.h):
            for x in range(self.w):
                r = g = b = a = 0.0
                for sy in range(ss):
                    base = (y * ss + sy) * sw + x * ss
                    for sx in range(ss):
                        idx = base + sx
                        r += self.r[idx]
                        g += self.g[idx]
                        b += self.b[idx]
                        a += self.a[idx]
                out.append((r / n, g / n, b / n, a / n))
        return out


def flatten(pixels, matte, transparent=True):
    """Blends partly covered pixels into the matte; a pixel less than half
    covered becomes transparent (None) when transparency is wanted."""
    m = rgb(matte)
    out = []
    for r, g, b, a in pixels:
        if transparent and a < 0.5:
            out.append(None)
            continue
        out.append(tuple(int(round(255 * min(1.0, c + m[i] * (1.0 - a))))
                         for i, c in enumerate((r, g, b))))
    return out


def quantise(pixels, limit):
    """Reduces the colours to at most `limit` by dropping low bits."""
    for shift in range(0, 8):
        mask = 0xFF & ~((1 << shift) - 1)
        half = (1 << shift) >> 1
        reduced = [None if p is None else
                   tuple(min(255, (c & mask) + half) for c in p)
                   for p in pixels]
        if len(set(p for p in reduced if p is not None)) <= limit:
            return reduced
    return reduced


# ----------------------------------------------------------------------------
# PNG writer


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(
        ">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width, height, pixels):
    """Palette PNG (index 0 transparent when any pixel is None) when the
    colours fit, else 8-bit RGB."""
    has_clear = any(p is None for p in pixels)
    limit = 255 if has_clear else 256
    colours = sorted(set(p for p in pixels if p is not None))
    if len(colours) <= limit:
        palette = ([(0, 0, 0)] if has_clear else []) + colours
        index = {c: i for i, c in enumerate(palette)}
        rows = b"".join(
            b"\0" + bytes(0 if p is None else index[p]
                          for p in pixels[y * width:(y + 1) * width])
            for y in range(height))
        chunks = [png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                 8, 3, 0, 0, 0)),
                  png_chunk(b"PLTE", b"".join(bytes(c) for c in palette))]
        if has_clear:
            chunks.append(png_chunk(b"tRNS", b"\0"))
    else:
        rows = b"".join(
            b"\0" + b"".join(bytes(p) for p in pixels[y * width:(y + 1) * width])
            for y in range(height))
        chunks = [png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height,
                                                 8, 2, 0, 0, 0))]
    chunks.append(png_chunk(b"IDAT", zlib.compress(rows, 9)))
    chunks.append(png_chunk(b"IEND", b""))
    return b"\x89PNG\r\n\x1a\n" + b"".join(chunks)


# ----------------------------------------------------------------------------
# GIF writer (LZW)


def lzw_encode(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bit_buf, bit_count = bytearray(), 0, 0
    code_size = min_size + 1

    def emit(code):
        nonlocal bit_buf, bit_count
        bit_buf |= code << bit_count
        bit_count += code_size
        while bit_count >= 8:
            out.append(bit_buf & 0xFF)
            bit_buf >>= 8
            bit_count -= 8

    table = {}
    next_code = end + 1
    emit(clear)
    current = None
    for value in indices:
        if current is None:
            current = value
            continue
        key = (current, value)
        if key in table:
            current = table[key]
            continue
        emit(current)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear)
            table = {}
            next_code = end + 1
            code_size = min_size + 1
        current = value
    if current is not None:
        emit(current)
        # the reader adds one more entry on this code and may widen first
        if next_code < 4096:
            next_code += 1
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
    emit(end)
    if bit_count:
        out.append(bit_buf & 0xFF)
    return bytes(out)


def encode_gif(width, height, frames, delay):
    """An endlessly looping animation; None pixels are transparent."""
    colours = sorted(set(p for f in frames for p in f if p is not None))
    if len(colours) > 255:
        raise ValueError("too many colours for one GIF palette")
    palette = [(0, 0, 0)] + colours
    bits = max(1, (len(palette) - 1).bit_length())
    palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    index = {c: i for i, c in enumerate(palette) if i}
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0)
    data += b"".join(bytes(c) for c in palette)
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\0"
    min_size = max(2, bits)
    for frame in frames:
        # graphic control: do not dispose, transparent index 0
        data += b"\x21\xf9\x04" + bytes([0x05]) + struct.pack("<H", delay)
        data += b"\0\0"
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        lzw = lzw_encode([0 if p is None else index[p] for p in frame],
                         min_size)
        data.append(min_size)
        for i in range(0, len(lzw), 255):
            block = lzw[i:i + 255]
            data.append(len(block))
            data += block
        data.append(0)
    data += b"\x3b"
    return bytes(data)


# ----------------------------------------------------------------------------
# JPEG writer (baseline, 4:4:4, fixed-length Huffman codes)


def zigzag():
    return sorted(range(64), key=lambda k: (k // 8 + k % 8,
                                            k // 8 if (k // 8 + k % 8) % 2
                                            else k % 8))


BASE_QUANT = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
              14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
              18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
              49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]


def encode_jpeg(width, height, pixels, quality=90):
    scale = 200 - 2 * quality
    quant = [max(1, min(255, (q * scale + 50) // 100)) for q in BASE_QUANT]
    order = zigzag()
    cos = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)]
           for u in range(8)]
    # Every DC category (0..11) gets a 4-bit code and every AC symbol
    # (run/size pairs, end of block, run of sixteen) an 8-bit code: a valid
    # prefix code that needs no statistics.
    dc_symbols = list(range(12))
    ac_symbols = [0x00, 0xF0] + [(run << 4) | size for run in range(16)
                                 for size in range(1, 11)]
    dc_code = {s: (i, 4) for i, s in enumerate(dc_symbols)}
    ac_code = {s: (i, 8) for i, s in enumerate(ac_symbols)}

    def dht(cls_id, length, symbols):
        counts = [0] * 16
        counts[length - 1] = len(symbols)
        body = bytes([cls_id]) + bytes(counts) + bytes(symbols)
        return b"\xff\xc4" + struct.pack(">H", len(body) + 2) + body

    planes = [[], [], []]
    for r, g, b in pixels:
        planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
        planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
        planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)

    bits = bytearray()
    state = [0, 0]  # bit buffer, bit count

    def put(code, length):
        state[0] = (state[0] << length) | code
        state[1] += length
        while state[1] >= 8:
            byte = (state[0] >> (state[1] - 8)) & 0xFF
            bits.append(byte)
            if byte == 0xFF:
                bits.append(0)
            state[1] -= 8
        state[0] &= (1 << state[1]) - 1

    def magnitude(v):
        size = abs(v).bit_length()
        return size, (v if v >= 0 else v + (1 << size) - 1)

    previous_dc = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for comp in range(3):
                plane = planes[comp]
                block = [plane[min(height - 1, by + y) * width +
                               min(width - 1, bx + x)]
                         for y in range(8) for x in range(8)]
                coeffs = []
                for v in range(8):
                    for u in range(8):
                        s = 0.0
                        for y in range(8):
                            cy = cos[v][y]
                            row = y * 8
                            for x in range(8):
                                s += block[row + x] * cos[u][x] * cy
                        cu = math.sqrt(0.5) if u == 0 else 1.0
                        cv = math.sqrt(0.5) if v == 0 else 1.0
                        coeffs.append(s * cu * cv / 4)
                zz = [int(round(coeffs[k] / quant[k])) for k in order]
                diff = zz[0] - previous_dc[comp]
                previous_dc[comp] = zz[0]
                size, value = magnitude(diff)
                put(*dc_code[size])
                if size:
                    put(value, size)
                run = 0
                last = max([i for i in range(1, 64) if zz[i]] or [0])
                for i in range(1, last + 1):
                    if zz[i] == 0:
                        run += 1
                        continue
                    while run > 15:
                        put(*ac_code[0xF0])
                        run -= 16
                    size, value = magnitude(zz[i])
                    put(*ac_code[(run << 4) | size])
                    put(value, size)
                    run = 0
                if last < 63:
                    put(*ac_code[0x00])
    if state[1]:
        put((1 << (8 - state[1])) - 1, 8 - state[1])

    quant_zz = bytes(quant[k] for k in order)
    out = bytearray(b"\xff\xd8")
    jfif = b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0"
    out += b"\xff\xe0" + struct.pack(">H", len(jfif) + 2) + jfif
    out += b"\xff\xdb" + struct.pack(">H", 67) + b"\0" + quant_zz
    sof = struct.pack(">BHHB", 8, height, width, 3) + b"\x01\x11\x00" \
        b"\x02\x11\x00\x03\x11\x00"
    out += b"\xff\xc0" + struct.pack(">H", len(sof) + 2) + sof
    out += dht(0x00, 4, dc_symbols) + dht(0x10, 8, ac_symbols)
    sos = b"\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00"
    out += b"\xff\xda" + struct.pack(">H", len(sos) + 2) + sos
    out += bits + b"\xff\xd9"
    return bytes(out)


# ----------------------------------------------------------------------------
# the toolbar buttons: a round face in one of four looks plus a glyph

FACES = {
    "default": {"face": ("vgrad", 2.5, "#ffffff", 21.5, "#b4c4da"),
                "rim": "#6a83a6", "ink": "#1d4f9c", "red": "#cc2a22",
                "paper": "#ffffff"},
    "over": {"face": ("vgrad", 2.5, "#ffffff", 21.5, "#ffd878"),
             "rim": "#b07a10", "ink": "#0a3275", "red": "#e0281c",
             "paper": "#fff6d8"},
    "disable": {"face": ("vgrad", 2.5, "#f4f4f4", 21.5, "#d2d2d2"),
                "rim": "#a4a4a4", "ink": "#a2a8b0", "red": "#b4a8a8",
                "paper": "#f0f0f0"},
}


def button_face(look, halo):
    shapes = []
    if halo:
        shapes += [("ring", 12, 12, 9.6, 12.0, ("alpha", 0.55, "#ffb020")),
                   ("ring", 12, 12, 9.6, 11.1, "#ff8a00")]
    f = FACES[look]
    shapes += [("circle", 12, 12, 9.8, f["rim"]),
               ("circle", 12, 12, 8.9, f["face"])]
    return shapes


def glyph_back(f):
    return [("poly", [(4.6, 12), (11, 5.6), (11, 9.4), (18.6, 9.4),
                      (18.6, 14.6), (11, 14.6), (11, 18.4)], f["ink"])]


def glyph_forward(f):
    return [("poly", [(24 - x, y) for x, y in glyph_back(f)[0][1]], f["ink"])]


def glyph_home(f):
    return [("rect", 14.6, 6.2, 16.6, 10.5, f["ink"]),
            ("poly", [(12, 4.8), (19.2, 11.6), (17.4, 11.6), (17.4, 18.4),
                      (6.6, 18.4), (6.6, 11.6), (4.8, 11.6)], f["ink"]),
            ("rect", 10.7, 13.6, 13.3, 18.4, f["paper"])]


def glyph_stop(f):
    octagon = [(12 + 7.2 * math.cos(math.radians(22.5 + 45 * i)),
                12 + 7.2 * math.sin(math.radians(22.5 + 45 * i)))
               for i in range(8)]
    return [("poly", octagon, f["red"]),
            ("line", 9.0, 9.0, 15.0, 15.0, 1.9, "#ffffff"),
            ("line", 15.0, 9.0, 9.0, 15.0, 1.9, "#ffffff")]


def glyph_magnifier(f):
    return [("circle", 10.4, 10.4, 4.6, ("alpha", 0.85, "#d8ecff")),
            ("ring", 10.4, 10.4, 4.4, 6.0, f["ink"]),
            ("line", 14.4, 14.4, 18.6, 18.6, 3.0, f["ink"]),
            ("circle", 18.6, 18.6, 1.5, f["ink"]),
            ("rect", 8.0, 9.7, 12.8, 11.1, f["ink"]),
            ("rect", 9.7, 8.0, 11.1, 12.8, f["ink"])]


def glyph_speaker(f):
    return [("rect", 4.8, 9.6, 8.2, 14.4, f["ink"]),
            ("poly", [(7.6, 9.6), (11.8, 5.8), (11.8, 18.2), (7.6, 14.4)],
             f["ink"]),
            ("arc", 12.0, 12.0, 3.0, -50, 50, 1.5, f["ink"]),
            ("arc", 12.0, 12.0, 6.0, -50, 50, 1.5, f["ink"])]


def glyph_microphone(f):
    return [("rrect", 9.6, 4.6, 14.4, 13.8, 2.4, f["ink"]),
            ("rect", 11.0, 6.4, 11.9, 11.6, ("alpha", 0.5, "#ffffff")),
            ("arc", 12.0, 10.6, 4.6, 0, 180, 1.4, f["ink"]),
            ("rect", 11.3, 15.0, 12.7, 18.2, f["ink"]),
            ("rect", 8.8, 17.8, 15.2, 19.2, f["ink"])]


GLYPHS = {"back": glyph_back, "forward": glyph_forward, "home": glyph_home,
          "stop": glyph_stop, "magnifier": glyph_magnifier,
          "phone": glyph_speaker, "microphone": glyph_microphone}

# file name -> (glyph, look, halo)
TOOLBAR_IMAGES = {}
for _name in ("back", "forward"):
    TOOLBAR_IMAGES.update({
        _name + "_default.png": (_name, "default", False),
        _name + "_disable.png": (_name, "disable", False),
        _name + "_over.png": (_name, "over", False),
        _name + "_halo.png": (_name, "default", True),
        _name + "_over_halo.png": (_name, "over", True),
    })
TOOLBAR_IMAGES.update({
    "home_default.png": ("home", "default", False),
    "home_over.png": ("home", "over", False),
    "home_halo.png": ("home", "default", True),
    "stop.png": ("stop", "default", False),
    "stop_over.png": ("stop", "over", False),
    "stop_halo.png": ("stop", "default", True),
    "microphone.png": ("microphone", "default", False),
    "microphone_over.png": ("microphone", "over", False),
    "microphone_halo.png": ("microphone", "default", True),
    "magnifier_zoom_in.png": ("magnifier", "default", False),
    "magnifier_over.png": ("magnifier", "over", False),
    "magnifier_halo.png": ("magnifier", "default", True),
    "phone_sound.png": ("phone", "default", False),
    "phone_over.png": ("phone", "over", False),
    "phone_halo.png": ("phone", "default", True),
})


def toolbar_shapes(glyph, look, halo):
    return button_face(look, halo) + GLYPHS[glyph](FACES[look])


# ----------------------------------------------------------------------------
# directory listing icons (16 x 16) and page icons (20 x 20)

FOLDER = [("poly", [(1.5, 4.0), (6.0, 4.0), (7.5, 5.5), (14.5, 5.5),
                    (14.5, 13.5), (1.5, 13.5)], "#a87a10"),
          ("poly", [(2.3, 6.6), (13.7, 6.6), (13.7, 12.7), (2.3, 12.7)],
           ("vgrad", 6.6, "#ffe38a", 12.7, "#f1b82c"))]

PAGE_SHEET = [("poly", [(3.5, 1.5), (10.0, 1.5), (12.5, 4.0), (12.5, 14.5),
                        (3.5, 14.5)], "#6b7480"),
              ("poly", [(4.3, 2.3), (9.6, 2.3), (11.7, 4.4), (11.7, 13.7),
                        (4.3, 13.7)], "#ffffff"),
              ("poly", [(9.6, 2.3), (11.7, 4.4), (9.6, 4.4)], "#c4cad2")]

PICTURE_FRAME = [("rect", 1.5, 2.5, 14.5, 13.5, "#5d4a30"),
                 ("rect", 2.5, 3.5, 13.5, 12.5,
                  ("vgrad", 3.5, "#8fc8ff", 12.5, "#e2f2ff")),
                 ("circle", 10.5, 6.2, 1.6, "#ffcc22"),
                 ("poly", [(2.5, 12.5), (2.5, 10.0), (6.0, 6.8), (9.5, 10.2),
                           (11.0, 9.0), (13.5, 11.2), (13.5, 12.5)],
                  "#3f9a3a")]

SMALL_ICONS = {
    "up.png": FOLDER + [
        ("poly", [(8.0, 3.6), (12.6, 8.2), (9.8, 8.2), (9.8, 11.8),
                  (6.2, 11.8), (6.2, 8.2), (3.4, 8.2)], "#1f7a2a"),
        ("poly", [(8.0, 5.0), (10.6, 7.5), (9.0, 7.5), (9.0, 11.0),
                  (7.0, 11.0), (7.0, 7.5), (5.4, 7.5)], "#4fc25a")],
    "up001.png": PAGE_SHEET + [
        ("rect", 5.4, y, 10.6 if y < 12 else 8.6, y + 0.9, "#7a8594")
        for y in (5.6, 7.4, 9.2, 11.0, 12.8)],
    "up002.png": FOLDER,
    "up004.png": PICTURE_FRAME,
}

PAGE_ICONS = {
    "find.png": [
        ("circle", 8.2, 8.2, 5.2, ("rgrad", 6.5, 6.5, 6.0, "#ffffff",
                                   "#a8d0f4")),
        ("ring", 8.2, 8.2, 5.2, 7.0, "#29477a"),
        ("line", 12.6, 12.6, 17.6, 17.6, 3.4, "#7a4a1a"),
        ("circle", 17.6, 17.6, 1.7, "#7a4a1a"),
        ("arc", 8.2, 8.2, 3.2, 190, 260, 1.2, "#ffffff")],
    "calc.png": [
        ("rrect", 3.5, 1.5, 16.5, 18.5, 2.0, "#3d4654"),
        ("rect", 5.2, 3.2, 14.8, 7.0, "#c9e8c0")] + [
        ("rect", 5.2 + 2.6 * c, 8.6 + 2.5 * r, 7.0 + 2.6 * c, 10.2 + 2.5 * r,
         "#f08a24" if c == 3 else "#e8ecf0")
        for r in range(4) for c in range(4)],
    "lphoto.png": [
        ("rect", 1.5, 3.5, 18.5, 16.5, "#ffffff"),
        ("rect", 1.5, 3.5, 18.5, 4.4, "#9aa4b0"),
        ("rect", 1.5, 15.6, 18.5, 16.5, "#9aa4b0"),
        ("rect", 1.5, 3.5, 2.4, 16.5, "#9aa4b0"),
        ("rect", 17.6, 3.5, 18.5, 16.5, "#9aa4b0"),
        ("rect", 3.2, 5.2, 16.8, 14.8,
         ("vgrad", 5.2, "#5aa8f0", 14.8, "#d6ecff")),
        ("circle", 13.0, 8.2, 1.9, "#ffd21e"),
        ("poly", [(3.2, 14.8), (3.2, 12.0), (7.4, 7.6), (11.4, 12.2),
                  (13.2, 10.6), (16.8, 13.8), (16.8, 14.8)], "#2f8a3a")],
    "translate.png": [
        ("rrect", 1.5, 1.5, 12.5, 11.5, 2.0, "#2f6fc8"),
        ("poly", [(4.0, 11.0), (4.0, 14.0), (7.5, 11.0)], "#2f6fc8"),
        ("poly", [(5.0, 9.6), (6.4, 9.6), (6.9, 8.2), (9.1, 8.2), (9.6, 9.6),
                  (11.0, 9.6), (8.7, 3.2), (7.3, 3.2)], "#ffffff"),
        ("poly", [(7.3, 7.0), (8.7, 7.0), (8.0, 5.0)], "#2f6fc8"),
        ("rrect", 8.5, 8.5, 18.5, 17.5, 2.0, "#e0781e"),
        ("poly", [(15.0, 17.0), (15.0, 19.4), (12.2, 17.0)], "#e0781e"),
        ("rect", 10.6, 10.8, 16.4, 12.0, "#ffffff"),
        ("rect", 12.9, 9.6, 14.1, 16.0, "#ffffff"),
        ("line", 11.2, 15.8, 13.2, 12.4, 1.1, "#ffffff"),
        ("line", 15.8, 15.8, 13.8, 12.4, 1.1, "#ffffff")],
    "document.png": [
        ("poly", [(4.0, 1.5), (12.5, 1.5), (16.0, 5.0), (16.0, 18.5),
                  (4.0, 18.5)], "#5a6472"),
        ("poly", [(4.9, 2.4), (12.1, 2.4), (15.1, 5.4), (15.1, 17.6),
                  (4.9, 17.6)], "#ffffff"),
        ("poly", [(12.1, 2.4), (15.1, 5.4), (12.1, 5.4)], "#c4cad2"),
        ("rect", 6.2, 4.0, 10.8, 5.6, "#1d4f9c")] + [
        ("rect", 6.2, y, 13.8 if y < 15 else 11.0, y + 0.9, "#8a94a2")
        for y in (7.6, 9.6, 11.6, 13.6, 15.4)],
    "network_local.png": [
        ("rrect", 1.5, 2.5, 18.5, 14.0, 1.5, "#3d4654"),
        ("rect", 3.0, 4.0, 17.0, 12.5,
         ("vgrad", 4.0, "#4f8fe0", 12.5, "#bcdcff")),
        ("poly", [(8.0, 14.0), (12.0, 14.0), (13.0, 16.6), (7.0, 16.6)],
         "#5d6878"),
        ("rect", 4.5, 16.6, 15.5, 18.0, "#3d4654"),
        ("rect", 4.5, 5.5, 9.0, 6.6, "#ffffff"),
        ("rect", 4.5, 7.6, 11.0, 8.4, ("alpha", 0.8, "#ffffff")),
        ("rect", 4.5, 9.4, 10.0, 10.2, ("alpha", 0.8, "#ffffff"))],
    "offline.png": [
        ("circle", 10, 10, 7.6, "#7d8692"),
        ("circle", 10, 10, 6.8, ("rgrad", 8.0, 8.0, 8.0, "#e6e9ee",
                                 "#a9b0ba")),
        ("ring", 10, 10, 6.0, 6.8, "#7d8692"),
        ("rect", 3.2, 9.4, 16.8, 10.6, "#7d8692"),
        ("line", 10, 3.2, 10, 16.8, 1.1, "#7d8692"),
        ("line", 4.0, 16.0, 16.0, 4.0, 2.6, "#d22a20")],
}


# The status bar's save and online buttons: each in colour, and in greys
# for the disabled look.
SAVE_COLOURS = {"tray": "#3d4654", "tray_face": ("vgrad", 12.5, "#f7b54a", 17.0, "#d9821a"),
                "arrow": "#1d4f9c", "arrow_face": ("vgrad", 2.0, "#6fb0ff", 12.0, "#2f6fc8")}
SAVE_GREYS = {"tray": "#8a919b", "tray_face": ("vgrad", 12.5, "#e2e5e9", 17.0, "#b9bec6"),
              "arrow": "#7d8692", "arrow_face": ("vgrad", 2.0, "#d6dae0", 12.0, "#a9b0ba")}
ONLINE_COLOURS = {"rim": "#1c5a2a", "face": ("rgrad", 8.0, 8.0, 8.5, "#b8f0a0", "#3fa34a"),
                  "grid": "#1c5a2a", "spark": "#ffd21e"}
ONLINE_GREYS = {"rim": "#7d8692", "face": ("rgrad", 8.0, 8.0, 8.5, "#eceef1", "#b4bac3"),
                "grid": "#7d8692", "spark": "#c4cad2"}


def save_icon(c):
    """A tray with an arrow going down into it."""
    return [("rrect", 2.5, 11.5, 17.5, 18.0, 1.5, c["tray"]),
            ("rect", 3.5, 12.5, 16.5, 17.0, c["tray_face"]),
            ("rect", 6.5, 12.5, 13.5, 14.0, c["tray"]),
            ("poly", [(7.4, 1.8), (12.6, 1.8), (12.6, 7.2), (15.6, 7.2), (10.0, 12.8),
                      (4.4, 7.2), (7.4, 7.2)], c["arrow"]),
            ("poly", [(8.3, 2.7), (11.7, 2.7), (11.7, 8.1), (13.6, 8.1), (10.0, 11.6),
                      (6.4, 8.1), (8.3, 8.1)], c["arrow_face"])]


def online_icon(c):
    """A globe with a spark: the network within reach."""
    return [("circle", 10, 10, 7.6, c["rim"]),
            ("circle", 10, 10, 6.8, c["face"]),
            ("ring", 10, 10, 3.2, 4.0, c["grid"]),
            ("rect", 3.2, 9.5, 16.8, 10.5, c["grid"]),
            ("line", 10, 3.2, 10, 16.8, 1.0, c["grid"]),
            ("circle", 15.6, 4.4, 2.4, c["rim"]),
            ("circle", 15.6, 4.4, 1.6, c["spark"])]


PAGE_ICONS.update({
    "savetoarchive.png": save_icon(SAVE_COLOURS),
    "savetoarchive_disabled.png": save_icon(SAVE_GREYS),
    "online.png": online_icon(ONLINE_COLOURS),
    "online_disabled.png": online_icon(ONLINE_GREYS),
})

def globe_frame(phase):
    """One frame of the spinning globe (16 x 16): land moves across a
    shaded sphere."""
    shapes = [("circle", 8, 8, 7.4, "#1c3f78"),
              ("circle", 8, 8, 6.7, ("rgrad", 6.0, 5.6, 8.5, "#8fd0ff",
                                     "#2f6fc0"))]
    land = [(-3.0, -2.5, 2.4, 2.0), (1.5, 2.0, 2.0, 2.6), (5.0, -3.5, 1.8, 1.4),
            (8.0, 1.0, 2.6, 2.2), (11.0, -1.0, 1.6, 2.6)]
    for lon, lat, rx, ry in land:
        x = (lon + phase * 14.0 / 8) % 14.0 - 7.0
        # squeeze land towards the rim of the disc
        squeeze = max(0.25, math.cos(x / 7.0 * math.pi / 2))
        cx, cy = 8 + 6.7 * math.sin(x / 7.0 * math.pi / 2), 8 + lat
        if abs(x) < 6.6:
            shapes.append(("ellipse", cx, cy, rx * squeeze, ry,
                           ("vgrad", cy - ry, "#7bd35a", cy + ry, "#2e8a2e")))
    shapes.append(("ring", 8, 8, 6.7, 7.4, "#1c3f78"))
    shapes.append(("circle", 5.6, 5.2, 1.6, ("alpha", 0.45, "#ffffff")))
    return shapes


# ----------------------------------------------------------------------------
# the rest: fade strip, gradient banner


def fade_pixels(width, height):
    """A blue header strip that fades into the page colour from left to
    right."""
    left, right = rgb("#1d4f9c"), rgb(PAGE)
    out = []
    for y in range(height):
        for x in range(width):
            t = (x / float(width - 1)) ** 2.2
            c = mix(left, right, t)
            out.append(tuple(int(round(v * 255)) for v in c))
    return out


def gradient_pixels(width, height):
    """The home page banner: sky blue at the top into pale blue, with a soft
    lighter band across it."""
    top, bottom = rgb("#2d63b8"), rgb("#dce8f8")
    out = []
    for y in range(height):
        for x in range(width):
            t = y / float(height - 1)
            c = mix(top, bottom, t)
            band = 0.18 * math.exp(-((y - height * 0.35 - x * 0.06) ** 2) / 60.0)
            c = tuple(min(1.0, v + band) for v in c)
            out.append(tuple(int(round(v * 255)) for v in c))
    return out


# ----------------------------------------------------------------------------
# building everything


def draw_icon(size, shapes, matte, limit=255):
    canvas = Canvas(size, size)
    canvas.draw(shapes)
    px = flatten(canvas.pixels(), matte)
    return quantise(px, limit) if limit else px


def build_all():
    """Answers {file name: (width, height, bytes, preview pixels, matte)}."""
    images = {}
    for name, (glyph, look, halo) in TOOLBAR_IMAGES.items():
        px = draw_icon(24, toolbar_shapes(glyph, look, halo), TOOLBAR)
        images[name] = (24, 24, encode_png(24, 24, px), px, TOOLBAR)
    for name, shapes in SMALL_ICONS.items():
        px = draw_icon(16, shapes, LISTING)
        images[name] = (16, 16, encode_png(16, 16, px), px, LISTING)
    for name, shapes in PAGE_ICONS.items():
        px = draw_icon(20, shapes, PAGE)
        images[name] = (20, 20, encode_png(20, 20, px), px, PAGE)
    px = fade_pixels(240, 20)
    images["fade1.png"] = (240, 20, encode_png(240, 20, px), px, PAGE)
    # the frames share one palette, so they are reduced together
    frames = [draw_icon(16, globe_frame(i), TOOLBAR, None) for i in range(8)]
    joined = quantise([p for f in frames for p in f], 255)
    frames = [joined[i * 256:(i + 1) * 256] for i in range(8)]
    images["smallGlobe.gif"] = (16, 16, encode_gif(16, 16, frames, 12),
                                frames[0], TOOLBAR)
    px = gradient_pixels(240, 48)
    images["gradient1.jpg"] = (240, 48, encode_jpeg(240, 48, px), px, PAGE)
    return images


def contact_sheet(images, path, zoom=4):
    """All images side by side on their mattes, enlarged, as one PNG."""
    small = [(n, v) for n, v in sorted(images.items()) if v[0] <= 24]
    wide = [(n, v) for n, v in sorted(images.items()) if v[0] > 24]
    cell = 26 * zoom
    cols = 8
    rows = (len(small) + cols - 1) // cols
    width = cols * cell
    height = rows * cell + sum(v[1] * 2 + 8 for _, v in wide)
    sheet = [(128, 128, 128)] * (width * height)

    def blit(px, w, h, ox, oy, z, matte):
        m = tuple(int(round(c * 255)) for c in rgb(matte))
        for y in range(h * z):
            for x in range(w * z):
                p = px[(y // z) * w + x // z]
                sheet[(oy + y) * width + ox + x] = m if p is None else p

    for i, (name, (w, h, _, px, matte)) in enumerate(small):
        ox = (i % cols) * cell + (cell - w * zoom) // 2
        oy = (i // cols) * cell + (cell - h * zoom) // 2
        blit(px, w, h, ox, oy, zoom, matte)
    oy = rows * cell + 4
    for name, (w, h, _, px, matte) in wide:
        blit(px, w, h, 4, oy, 2, matte)
        oy += h * 2 + 8
    with open(path, "wb") as f:
        f.write(encode_png(width, height, sheet))
    return [n for n, _ in small]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "resources"),
                        help="folder to write the images into")
    parser.add_argument("--sheet", help="also write a contact sheet PNG here")
    args = parser.parse_args()
    images = build_all()
    os.makedirs(args.out, exist_ok=True)
    for name, (_, _, data, _, _) in sorted(images.items()):
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
    if args.sheet:
        order = contact_sheet(images, args.sheet)
        print("contact sheet order:", " ".join(order))
    print("wrote %d images into %s" % (len(images), os.path.normpath(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
