#!/usr/bin/env python3
"""Writes the program's icon for the desktop's icon theme from res/icon128.xpm.

The menu entry and the notification area should show the same picture, so the theme icons
are made from the very pixels the program shows: PNG files at the sizes desktops ask for and
an SVG that draws each pixel as a square. Run it after make-images.py and commit the result:

    python3 res/images/make-icons.py [OUTPUT_FOLDER]

OUTPUT_FOLDER defaults to res/icons; a check of the committed files writes elsewhere.
Only the standard library is used, so that no image tool is needed to build or check.
"""

import os
import struct
import sys
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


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


def svg(rows):
    height, width = len(rows), len(rows[0])
    paths = {}
    for y, row in enumerate(rows):
        x = 0
        while x < width:
            colour = row[x]
            end = x
            while end < width and row[end] == colour:
                end += 1
            if colour[3]:
                paths.setdefault(colour, []).append(f"M{x} {y}h{end - x}v1h-{end - x}z")
            x = end
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">',
    ]
    for colour in sorted(paths):
        fill = "#%02x%02x%02x" % colour[:3]
        opacity = "" if colour[3] == 255 else f' fill-opacity="{colour[3] / 255:.3f}"'
        lines.append(f'<path fill="{fill}"{opacity} d="{"".join(paths[colour])}"/>')
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode("ascii")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    res = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(res, "icons")
    rows = read_xpm(os.path.join(res, "icon128.xpm"))
    for size in SIZES:
        write(os.path.join(out, f"{size}x{size}", "apps", "velmora.png"), png(resample(rows, size)))
    write(os.path.join(out, "scalable", "apps", "velmora.svg"), svg(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
