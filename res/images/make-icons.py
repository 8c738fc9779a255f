#!/usr/bin/env python3
"""Writes the program's icon for the desktop's icon theme and for the browser extension.

The menu entry, the browser and the notification area show the same picture. Up to 32 pixels
it is the very pixels of res/icon128.xpm, the tray icon (exact at 32, resampled below). From
48 pixels up, and as SVG, the same picture is drawn from its shapes at each size: smooth
edges and strokes of their own width, not the 32-pixel squares made bigger. Run it after
make-images.py and commit the result:

    python3 res/images/make-icons.py [OUTPUT_FOLDER]

Without OUTPUT_FOLDER it writes res/icons (the theme) and browser/extension/icons; with one,
OUTPUT_FOLDER/theme and OUTPUT_FOLDER/extension, so that a check can compare them with the
committed files. Only the standard library is used, so that no image tool is needed.
"""

import math
import os
import struct
import sys
import zlib

THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
EXTENSION_SIZES = (16, 32, 48, 128)
# From this size on the picture is drawn from its shapes.
DRAWN_FROM = 48
UNITS = 32  # the shapes' coordinates: the tray icon's pixel grid

# The tray icon's colours (res/images/make-images.py, ICON_PALETTE).
BLACK = (0x00, 0x00, 0x00)
WHITE = (0xFF, 0xFF, 0xFF)
TITLE = (0x1C, 0x3F, 0x94)
TITLE_LIGHT = (0x4A, 0x7B, 0xD0)
PAGE = (0xDD, 0xE6, 0xF2)
SIGN = (0xD7, 0x14, 0x1A)
SIGN_RIM = (0x8E, 0x0B, 0x10)


def read_xpm(path):
    """The picture as rows of (r, g, b, a) tuples."""
    with open(path, encoding="ascii") as f:
        strings = [line.strip().rstrip(",").rstrip("};").strip() for line in f]
    strings = [s[1:-1] for s in strings if s.startswith('"') and s.endswith('"')]
    width, height, colours, per_pixel = (int(v) for v in strings[0].split()[:4])
    palette = {}
    for entry in strings[1 : 1 + colours]:
        key, rest = entry[:per_pixel], entry[per_pixel:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            palette[key] = (0, 0, 0, 0)
        else:
            palette[key] = (int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
    rows = []
    for text in strings[1 + colours : 1 + colours + height]:
        rows.append(
            [palette[text[i : i + per_pixel]] for i in range(0, width * per_pixel, per_pixel)]
        )
    return rows


def resample(rows, size):
    """Area-weighted resampling with premultiplied alpha: exact for whole multiples, and
    edges against transparency keep their colour instead of darkening."""
    height, width = len(rows), len(rows[0])
    out = []
    for oy in range(size):
        y0, y1 = oy * height / size, (oy + 1) * height / size
        line = []
        for ox in range(size):
            x0, x1 = ox * width / size, (ox + 1) * width / size
            acc = [0.0, 0.0, 0.0, 0.0]
            total = 0.0
            for sy in range(int(y0), min(height, int(-(-y1 // 1)))):
                wy = min(y1, sy + 1) - max(y0, sy)
                if wy <= 0:
                    continue
                for sx in range(int(x0), min(width, int(-(-x1 // 1)))):
                    wx = min(x1, sx + 1) - max(x0, sx)
                    if wx <= 0:
                        continue
                    w = wx * wy
                    r, g, b, a = rows[sy][sx]
                    acc[0] += r * a * w
                    acc[1] += g * a * w
                    acc[2] += b * a * w
                    acc[3] += a * w
                    total += w
            alpha = acc[3] / total
            if acc[3] > 0:
                pixel = tuple(round(acc[i] / acc[3]) for i in range(3)) + (round(alpha),)
            else:
                pixel = (0, 0, 0, 0)
            line.append(pixel)
        out.append(line)
    return out


# --- the picture's shapes, in units of the 32-pixel grid ---------------------------------
#
# Each shape gives its signed distance (negative inside) for drawing at any size, and its SVG
# element. They are drawn in order, each over the ones before.


class RoundedBox:
    def __init__(self, x0, y0, x1, y1, radius, colour, clip=None):
        self.box = (x0, y0, x1, y1)
        self.radius = radius
        self.colour = colour
        self.clip = clip  # another RoundedBox the shape stays inside

    def distance(self, x, y):
        x0, y0, x1, y1 = self.box
        r = self.radius
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        qx = abs(x - cx) - ((x1 - x0) / 2 - r)
        qy = abs(y - cy) - ((y1 - y0) / 2 - r)
        d = math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
        return max(d, self.clip.distance(x, y)) if self.clip else d

    def svg(self):
        x0, y0, x1, y1 = self.box
        clip = ' clip-path="url(#inside)"' if self.clip else ""
        rounded = f' rx="{num(self.radius)}"' if self.radius else ""
        return (
            f'<rect x="{num(x0)}" y="{num(y0)}" width="{num(x1 - x0)}" height="{num(y1 - y0)}"'
            f'{rounded} fill="{hexcolour(self.colour)}"{clip}/>'
        )


class Disc:
    def __init__(self, cx, cy, radius, colour):
        self.centre = (cx, cy)
        self.radius = radius
        self.colour = colour

    def distance(self, x, y):
        return math.hypot(x - self.centre[0], y - self.centre[1]) - self.radius

    def svg(self):
        cx, cy = self.centre
        return (
            f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(self.radius)}" '
            f'fill="{hexcolour(self.colour)}"/>'
        )


class Stroke:
    """A straight line of a width, with round ends."""

    def __init__(self, x0, y0, x1, y1, width, colour):
        self.ends = (x0, y0, x1, y1)
        self.width = width
        self.colour = colour

    def distance(self, x, y):
        x0, y0, x1, y1 = self.ends
        vx, vy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy)))
        return math.hypot(x - (x0 + t * vx), y - (y0 + t * vy)) - self.width / 2

    def svg(self):
        x0, y0, x1, y1 = self.ends
        return (
            f'<line x1="{num(x0)}" y1="{num(y0)}" x2="{num(x1)}" y2="{num(y1)}" '
            f'stroke="{hexcolour(self.colour)}" stroke-width="{num(self.width)}" '
            'stroke-linecap="round"/>'
        )


def shapes():
    """The tray icon's picture: a browser window under a red prohibition sign."""
    frame = 0.75
    outer = RoundedBox(1, 3, 25, 26, 1.5, BLACK)
    inside = RoundedBox(1 + frame, 3 + frame, 25 - frame, 26 - frame, 1.5 - frame, PAGE)
    picture = [
        outer,
        inside,
        RoundedBox(1, 3, 25, 9, 0, TITLE, clip=inside),
        RoundedBox(2.5, 4.4, 23.5, 5.2, 0.4, TITLE_LIGHT),
        Stroke(20.4, 5.6, 22.4, 7.6, 0.6, PAGE),
        Stroke(20.4, 7.6, 22.4, 5.6, 0.6, PAGE),
    ]
    for y, end in ((12.5, 17.5), (15.5, 17.5), (18.5, 17.5), (21.5, 12.5)):
        picture.append(Stroke(4.5, y, end, y, 1.0, TITLE_LIGHT))
    cx, cy, r, width = 21.0, 21.0, 9.5, 3.2
    reach = (r - width / 2) / math.sqrt(2)
    picture += [
        Disc(cx, cy, r + 1.0, SIGN_RIM),
        Disc(cx, cy, r, SIGN),
        Disc(cx, cy, r - width, WHITE),
        Stroke(cx - reach, cy - reach, cx + reach, cy + reach, width, SIGN),
    ]
    return picture, inside


def draw(size):
    """The shapes at `size` pixels: each pixel covered by the part of a shape within half a
    pixel of its centre, blended over what lies below it."""
    picture, _ = shapes()
    scale = UNITS / size  # units per pixel
    rows = []
    for py in range(size):
        line = []
        for px in range(size):
            x, y = (px + 0.5) * scale, (py + 0.5) * scale
            r = g = b = a = 0.0  # premultiplied
            for shape in picture:
                cover = min(1.0, max(0.0, 0.5 - shape.distance(x, y) / scale))
                if cover:
                    red, green, blue = shape.colour
                    r = red * cover + r * (1 - cover)
                    g = green * cover + g * (1 - cover)
                    b = blue * cover + b * (1 - cover)
                    a = cover + a * (1 - cover)
            if a > 0:
                line.append((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                line.append((0, 0, 0, 0))
        rows.append(line)
    return rows


def num(value):
    return f"{value:.3f}".rstrip("0").rstrip(".")


def hexcolour(colour):
    return "#%02x%02x%02x" % colour


def svg():
    picture, inside = shapes()
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{UNITS}" height="{UNITS}" '
        f'viewBox="0 0 {UNITS} {UNITS}">',
        f'<defs><clipPath id="inside">{inside.svg()}</clipPath></defs>',
    ]
    lines += [shape.svg() for shape in picture]
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode("ascii")


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    res = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(sys.argv) > 1:
        theme = os.path.join(sys.argv[1], "theme")
        extension = os.path.join(sys.argv[1], "extension")
    else:
        theme = os.path.join(res, "icons")
        extension = os.path.join(os.path.dirname(res), "browser", "extension", "icons")
    pixels = read_xpm(os.path.join(res, "icon128.xpm"))
    pictures = {}
    for size in sorted(set(THEME_SIZES + EXTENSION_SIZES)):
        pictures[size] = png(draw(size) if size >= DRAWN_FROM else resample(pixels, size))
    for size in THEME_SIZES:
        write(os.path.join(theme, f"{size}x{size}", "apps", "velmora.png"), pictures[size])
    write(os.path.join(theme, "scalable", "apps", "velmora.svg"), svg())
    for size in EXTENSION_SIZES:
        write(os.path.join(extension, f"icon{size}.png"), pictures[size])
    return 0


if __name__ == "__main__":
    sys.exit(main())
