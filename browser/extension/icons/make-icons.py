#!/usr/bin/env python3
"""Writes the extension's icons (PNG, 16/32/48/128 pixels) from the program's own 32x32
XPM icon, scaled by whole-pixel repetition, so that the browser shows the tray's picture.
Run from anywhere: python3 browser/extension/icons/make-icons.py"""
import pathlib
import re
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parents[2] / "res" / "icon128.xpm"


def read_xpm(path):
    rows = re.findall(r'"([^"]*)"', path.read_text())
    width, height, colours, per_pixel = map(int, rows[0].split()[:4])
    palette = {}
    for entry in rows[1:1 + colours]:
        key, value = entry[:per_pixel], entry[per_pixel:].split()[-1]
        palette[key] = None if value.lower() == "none" else tuple(
            int(value[i:i + 2], 16) for i in (1, 3, 5))
    pixels = rows[1 + colours:1 + colours + height]
    return width, height, [[palette[row[x * per_pixel:(x + 1) * per_pixel]] for x in range(width)]
                           for row in pixels]


def png(width, height, rgba_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(row) for row in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    width, height, pixels = read_xpm(SOURCE)
    for size in (16, 32, 48, 128):
        rows = []
        for y in range(size):
            row = []
            for x in range(size):
                colour = pixels[y * height // size][x * width // size]
                row += [0, 0, 0, 0] if colour is None else [*colour, 255]
            rows.append(row)
        (HERE / f"icon{size}.png").write_bytes(png(size, size, rows))


if __name__ == "__main__":
    main()
