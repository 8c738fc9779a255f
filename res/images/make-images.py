#!/usr/bin/env python3
"""Draws the program's icons and toolbar strips and writes them as XPM files into res/.

The pictures are made from a few shape primitives on a palette canvas, so a change is a
change of a line below, not of pixels in an image editor. Run it from anywhere:

    python3 res/images/make-images.py

The build uses the XPM files it writes; commit them together with this script.
"""

import math
import os
import sys

# The 16 colours of the classic display palette: every toolbar image uses these only.
# Silver (192, 192, 192) is the toolbar background, drawn transparent by the menu kit.
PALETTE16 = {
    "k": "#000000",  # black
    "m": "#800000",  # maroon
    "g": "#008000",  # green
    "o": "#808000",  # olive
    "n": "#000080",  # navy
    "p": "#800080",  # purple
    "t": "#008080",  # teal
    ".": "#C0C0C0",  # silver: background
    "d": "#808080",  # grey
    "r": "#FF0000",  # red
    "l": "#00FF00",  # lime
    "y": "#FFFF00",  # yellow
    "b": "#0000FF",  # blue
    "f": "#FF00FF",  # fuchsia
    "c": "#00FFFF",  # aqua
    "w": "#FFFFFF",  # white
}

# The icons' colours; " " is transparent. At most 16 entries, transparency included.
ICON_PALETTE = {
    " ": "None",
    "k": "#000000",
    "w": "#FFFFFF",
    "n": "#1C3F94",  # title bar
    "b": "#4A7BD0",  # title bar light
    "s": "#DDE6F2",  # page
    "r": "#D7141A",  # sign
    "m": "#8E0B10",  # sign rim
    "y": "#FFD21F",  # burst
    "o": "#F08A00",  # burst rim
    "d": "#7A7A7A",  # grey frame
    "e": "#B4B4B4",  # grey bar
    "f": "#EDEDED",  # grey page
    "g": "#4E4E4E",  # grey ink
}


class Canvas:
    """A grid of palette keys with the drawing primitives the pictures need."""

    def __init__(self, width, height, fill):
        self.width = width
        self.height = height
        self.px = [[fill] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def fill_rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def hline(self, x0, x1, y, c):
        for x in range(min(x0, x1), max(x0, x1) + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        """Bresenham's line, both ends included."""
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def thick_line(self, x0, y0, x1, y1, width, c):
        """A line as a filled band: every pixel whose centre lies within width/2 of it."""
        half = width / 2.0
        for y in range(self.height):
            for x in range(self.width):
                if _segment_distance(x + 0.5, y + 0.5, x0, y0, x1, y1) <= half:
                    self.set(x, y, c)

    def disc(self, cx, cy, r, c):
        """Every pixel whose centre lies within r of (cx, cy); centres are in pixel units."""
        for y in range(self.height):
            for x in range(self.width):
                if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r_out, r_in, c):
        for y in range(self.height):
            for x in range(self.width):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r_in < d <= r_out:
                    self.set(x, y, c)

    def polygon(self, points, c):
        """Fills the polygon (even-odd rule) by testing pixel centres."""
        for y in range(self.height):
            for x in range(self.width):
                if _inside(x + 0.5, y + 0.5, points):
                    self.set(x, y, c)

    def glyph(self, x0, y0, rows, c):
        """Stamps a small bitmap given as strings; '#' is ink."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == "#":
                    self.set(x0 + dx, y0 + dy, c)

    def paste(self, other, x0, y0):
        for y in range(other.height):
            for x in range(other.width):
                self.set(x0 + x, y0 + y, other.px[y][x])


def _segment_distance(px, py, x0, y0, x1, y1):
    vx, vy = x1 - x0, y1 - y0
    length2 = vx * vx + vy * vy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * vx + (py - y0) * vy) / length2))
    return math.hypot(px - (x0 + t * vx), py - (y0 + t * vy))


def _inside(px, py, points):
    inside = False
    n = len(points)
    for i in range(n):
        (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
        if (ya > py) != (yb > py):
            if px < xa + (py - ya) * (xb - xa) / (yb - ya):
                inside = not inside
    return inside


def outline(canvas, colour, background="."):
    """Rings a drawn shape with a one-pixel edge on the background around it."""
    edge = []
    for y in range(canvas.height):
        for x in range(canvas.width):
            if canvas.px[y][x] != background:
                continue
            for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                if 0 <= nx < canvas.width and 0 <= ny < canvas.height:
                    if canvas.px[ny][nx] not in (background, colour):
                        edge.append((x, y))
                        break
    for x, y in edge:
        canvas.px[y][x] = colour


def overlay(canvas, layer, background="."):
    """Paints every pixel of the layer that is not its background over the canvas."""
    for y in range(layer.height):
        for x in range(layer.width):
            if layer.px[y][x] != background:
                canvas.px[y][x] = layer.px[y][x]


QUESTION_MARK = [
    ".###.",
    "#...#",
    "....#",
    "...#.",
    "..#..",
    ".....",
    "..#..",
]

# --- toolbar images, 16 x 16 -------------------------------------------------------


def statistics_image():
    """A clipboard with a green tick."""
    c = Canvas(16, 16, ".")
    c.fill_rect(2, 2, 13, 15, "o")  # board
    c.rect(2, 2, 13, 15, "k")
    c.fill_rect(4, 4, 11, 14, "w")  # sheet
    c.fill_rect(5, 1, 10, 3, "d")  # clip
    c.rect(5, 1, 10, 3, "k")
    c.hline(7, 8, 0, "k")
    c.thick_line(5.0, 9.5, 7.0, 11.8, 2.0, "g")  # tick
    c.thick_line(7.0, 11.8, 11.2, 6.2, 2.0, "g")
    return c


def allowed_image():
    """A ruled notepad."""
    c = Canvas(16, 16, ".")
    c.fill_rect(3, 2, 12, 15, "y")  # pad
    c.rect(3, 2, 12, 15, "k")
    c.fill_rect(3, 1, 12, 3, "m")  # glued top
    c.rect(3, 1, 12, 3, "k")
    for y in (6, 8, 10, 12):  # rules
        c.hline(5, 10, y, "b")
    c.vline(13, 3, 15, "d")  # edge shadow
    c.hline(4, 13, 16, "d")
    return c


def settings_image():
    """A spanner and a gear."""
    gear = Canvas(16, 16, ".")
    cx, cy = 10.0, 6.0
    for k in range(8):
        a = k * math.pi / 4 + math.pi / 8
        gear.thick_line(cx, cy, cx + 5.2 * math.cos(a), cy + 5.2 * math.sin(a), 2.0, "d")
    gear.disc(cx, cy, 3.9, "d")
    gear.disc(cx, cy, 1.6, ".")
    outline(gear, "k")

    spanner = Canvas(16, 16, ".")
    spanner.thick_line(2.0, 14.0, 7.5, 8.5, 2.6, "w")  # handle
    spanner.disc(7.6, 8.4, 3.2, "w")  # head
    spanner.thick_line(7.6, 8.4, 10.6, 5.4, 2.2, ".")  # the jaw's opening, along the handle
    outline(spanner, "k")
    spanner.line(3, 14, 7, 10, "d")  # shade on the handle

    c = Canvas(16, 16, ".")
    overlay(c, gear)
    overlay(c, spanner)
    return c


def about_image():
    """A speech bubble with a question mark."""
    c = Canvas(16, 16, ".")
    c.fill_rect(1, 1, 14, 10, "w")
    c.polygon([(3, 10), (8, 10), (2.5, 15.5)], "w")  # tail
    c.rect(1, 1, 14, 10, "k")
    c.line(3, 11, 3, 14, "k")
    c.line(3, 14, 6, 11, "k")
    c.hline(4, 5, 10, "w")
    c.set(0, 1, "."), c.set(1, 1, "."), c.set(14, 1, "."), c.set(1, 10, "."), c.set(14, 10, ".")
    c.set(2, 2, "k"), c.set(13, 2, "k"), c.set(2, 9, "k"), c.set(13, 9, "k")
    c.glyph(6, 2, QUESTION_MARK, "b")
    c.glyph(5, 2, QUESTION_MARK, "n")
    return c


def help_image():
    """A book with a question mark."""
    c = Canvas(16, 16, ".")
    c.fill_rect(3, 1, 13, 14, "n")  # cover
    c.fill_rect(4, 13, 13, 15, "w")  # pages seen from below
    c.hline(4, 13, 14, "d")
    c.rect(2, 1, 13, 15, "k")
    c.vline(4, 1, 15, "k")  # spine
    c.fill_rect(3, 2, 3, 14, "b")
    c.hline(5, 12, 12, "k")
    c.glyph(7, 3, QUESTION_MARK, "y")
    return c


def exit_image():
    """A door with an arrow going out of it."""
    c = Canvas(16, 16, ".")
    c.fill_rect(7, 1, 14, 15, "k")  # door frame
    c.fill_rect(8, 2, 13, 15, "m")  # door leaf
    c.fill_rect(9, 3, 12, 6, "o")  # panels
    c.fill_rect(9, 9, 12, 13, "o")
    c.set(9, 8, "y")  # knob
    c.fill_rect(2, 7, 8, 9, "g")  # arrow shaft
    c.polygon([(0.5, 8.5), (4.5, 4.0), (4.5, 13.0)], "g")  # arrow head
    c.line(1, 8, 4, 5, "l")
    c.hline(4, 8, 7, "l")
    return c


def empty_image():
    return Canvas(16, 16, ".")


def checked_image():
    """A black check mark on a pressed button with a dithered face."""
    c = Canvas(16, 16, ".")
    for y in range(1, 15):
        for x in range(1, 15):
            if (x + y) % 2 == 0:
                c.set(x, y, "w")
    c.hline(0, 15, 0, "d")  # pressed: shadow above and left, light below and right
    c.vline(0, 0, 15, "d")
    c.hline(1, 14, 1, "k")
    c.vline(1, 1, 14, "k")
    c.hline(0, 15, 15, "w")
    c.vline(15, 0, 15, "w")
    # the classic menu check: seven columns wide, three rows thick
    tick = [(5, 7), (6, 8), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5)]
    for x, y in tick:
        c.vline(x, y, y + 2, "k")
    return c


def toolbar_strip(last):
    images = [
        statistics_image(),  # 32772
        allowed_image(),  # 32773
        settings_image(),  # 32774
        about_image(),  # 32777
        help_image(),  # 32779
        exit_image(),  # 32776
        last,  # 32775
    ]
    strip = Canvas(16 * len(images), 16, ".")
    for i, image in enumerate(images):
        strip.paste(image, 16 * i, 0)
    return strip


# --- icons, 32 x 32 ----------------------------------------------------------------


def window_shape(c, frame, bar, bar_light, page, ink):
    """A browser window with a title bar and a few lines of text."""
    c.fill_rect(1, 3, 24, 25, page)
    c.fill_rect(1, 3, 24, 8, bar)
    c.hline(2, 23, 4, bar_light)
    c.rect(1, 3, 24, 25, frame)
    c.line(20, 5, 22, 7, page)  # close box
    c.line(20, 7, 22, 5, page)
    for y in (12, 15, 18, 21):
        c.hline(4, 17 if y != 21 else 12, y, ink)


def prohibition_sign(c, cx, cy, r, width, colour, rim, face):
    c.disc(cx, cy, r + 1.0, rim)
    c.disc(cx, cy, r, colour)
    c.disc(cx, cy, r - width, face)
    a = math.radians(45)
    dx, dy = (r - width + 0.5) * math.cos(a), (r - width + 0.5) * math.sin(a)
    c.thick_line(cx - dx, cy - dy, cx + dx, cy + dy, width, colour)


def icon_on():
    """Blocking on: a window under a red prohibition sign."""
    c = Canvas(32, 32, " ")
    window_shape(c, "k", "n", "b", "s", "b")
    prohibition_sign(c, 21.0, 21.0, 9.5, 3.2, "r", "m", "w")
    return c


def icon_flash():
    """The flash frame: the sign on a bright burst, seen at once beside the normal icon."""
    c = Canvas(32, 32, " ")
    points = []
    for k in range(24):
        a = k * math.pi / 12 - math.pi / 2
        r = 15.8 if k % 2 == 0 else 10.5
        points.append((16 + r * math.cos(a), 16 + r * math.sin(a)))
    c.polygon(points, "o")
    inner = [(16 + (x - 16) * 0.84, 16 + (y - 16) * 0.84) for x, y in points]
    c.polygon(inner, "y")
    prohibition_sign(c, 16.0, 16.0, 10.0, 3.4, "r", "m", "w")
    return c


def icon_off():
    """Blocking off: the normal picture greyed out, as a switched-off control looks."""
    c = Canvas(32, 32, " ")
    window_shape(c, "g", "d", "e", "f", "e")
    prohibition_sign(c, 21.0, 21.0, 9.5, 3.2, "e", "d", "f")
    return c


# --- output ------------------------------------------------------------------------


def write_xpm(path, name, canvas, palette):
    used = sorted({ch for row in canvas.px for ch in row})
    unknown = [ch for ch in used if ch not in palette]
    if unknown:
        raise ValueError(f"{name}: colours not in the palette: {unknown}")
    if len(used) > 16:
        raise ValueError(f"{name}: {len(used)} colours, at most 16")
    lines = [
        "/* XPM */",
        "/* Generated by res/images/make-images.py: edit the script, not this file. */",
        f"static const char *{name}[] = {{",
        f'"{canvas.width} {canvas.height} {len(used)} 1",',
    ]
    lines += [f'"{ch} c {palette[ch]}",' for ch in used]
    rows = ["".join(row) for row in canvas.px]
    lines += [f'"{row}",' for row in rows[:-1]]
    lines.append(f'"{rows[-1]}"')
    lines.append("};")
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    res = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    outputs = [
        ("icon128", icon_on(), ICON_PALETTE),
        ("icon141", icon_flash(), ICON_PALETTE),
        ("icon145", icon_off(), ICON_PALETTE),
        ("toolbar134", toolbar_strip(empty_image()), PALETTE16),
        ("toolbar148", toolbar_strip(checked_image()), PALETTE16),
    ]
    for name, canvas, palette in outputs:
        write_xpm(os.path.join(res, name + ".xpm"), name, canvas, palette)
    return 0


if __name__ == "__main__":
    sys.exit(main())
