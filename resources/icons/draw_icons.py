#!/usr/bin/env python3
"""Draws Quenbrix's tool-bar glyphs and program icon as PNG files (standard library only).

The glyphs are pixel art kept below as character grids; each gets a greyed twin for its disabled state,
drawn the way classic tool bars grey a glyph: its dark outline embossed in grey over a white shadow.
The program icon is drawn from its geometry at every size that the desktop asks for.
Run it from anywhere after changing a drawing; the PNG files sit beside it and are committed.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

PALETTE = {
    ".": None,
    "k": (0, 0, 0),
    "y": (255, 255, 0),
    "d": (192, 160, 0),
    "w": (255, 255, 255),
    "c": (192, 192, 192),
    "g": (128, 128, 128),
    "G": (0, 160, 0),
    "b": (128, 64, 0),
    "B": (0, 0, 128),
    "m": (255, 0, 255),
    "r": (208, 0, 0),
}

# An opened yellow folder: the darker back panel behind a bright front flap that leans forward.
OPEN_FOLDER = """
....................
....................
....................
.kkkkk..............
kdddddk.............
kddddddkkkkkkkk.....
kdddddddddddddk.....
kdddddddddddddk.....
kddddkkkkkkkkkkkkkk.
kdddkyyyyyyyyyyyyyk.
kdddkyyyyyyyyyyyyk..
kddkyyyyyyyyyyyyyk..
kddkyyyyyyyyyyyyk...
kdkyyyyyyyyyyyyyk...
kdkyyyyyyyyyyyyk....
kkyyyyyyyyyyyyyk....
kkkkkkkkkkkkkkkk....
....................
....................
....................
"""

# An open doorway under a green "EXIT" sign; the brown door stands open towards the viewer.
EXIT_DOOR = """
.kkkkkkkkkkkkkkkkkk.
.kGwwwGwGwGwGwwwGGk.
.kGwwGGGwGGwGGwGGGk.
.kGwwwGwGwGwGGwGGGk.
.kkkkkkkkkkkkkkkkkk.
....................
.....kkkkkkkkkk.....
....bkwwwwwwwwk.....
...bbkwwwwwwwwk.....
..bbbkwwwwwwwwk.....
..bbbkwwwwwwwwk.....
..bbbkwwwwwwwwk.....
..byykwwwwwwwwk.....
..bbbkwwwwwwwwk.....
..bbbkwwwwwwwwk.....
..bbbkwwwwwwwwk.....
..bbbkwwwwwwwwk.....
...bbkwwwwwwwwk.....
....bkccccccccc.....
.....kkkkkkkkkkkk...
"""

# A red stop sign: an octagon with a white bar across it.
STOP_SIGN = """
....................
......kkkkkkkk......
.....krrrrrrrrk.....
....krrrrrrrrrrk....
...krrrrrrrrrrrrk...
..krrrrrrrrrrrrrrk..
.krrrrrrrrrrrrrrrrk.
.krrrrrrrrrrrrrrrrk.
.krrwwwwwwwwwwwwrrk.
.krrwwwwwwwwwwwwrrk.
.krrwwwwwwwwwwwwrrk.
.krrrrrrrrrrrrrrrrk.
.krrrrrrrrrrrrrrrrk.
..krrrrrrrrrrrrrrk..
...krrrrrrrrrrrrk...
....krrrrrrrrrrk....
.....krrrrrrrrk.....
......kkkkkkkk......
....................
....................
"""


def write_png(path, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    height = len(pixels)
    width = len(pixels[0])
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def grid_pixels(art):
    rows = [line for line in art.strip("\n").split("\n")]
    width = len(rows[0])
    assert all(len(r) == width for r in rows), "ragged drawing"
    return [[(PALETTE[c] + (255,)) if PALETTE[c] else (0, 0, 0, 0) for c in row] for row in rows]


def greyed(pixels):
    """The disabled look: every dark pixel in mid grey, over a white copy shifted one pixel down-right."""
    height, width = len(pixels), len(pixels[0])

    def dark(x, y):
        r, g, b, a = pixels[y][x]
        return a > 0 and (r * 30 + g * 59 + b * 11) / 100 < 128

    out = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            if dark(x, y) and x + 1 < width and y + 1 < height:
                out[y + 1][x + 1] = (255, 255, 255, 255)
    for y in range(height):
        for x in range(width):
            if dark(x, y):
                out[y][x] = (128, 128, 128, 255)
    return out


def program_icon(size):
    """Two overlapping pages: a white and magenta one behind, a white, green and dark blue one in front,
    each split along a diagonal. Coordinates are in 32ths of the icon."""
    s = size / 32.0
    back = (2, 1, 20, 24)    # left, top, right, bottom
    front = (11, 7, 30, 31)
    ear = 5                  # the front page's folded top-right corner
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) / s, (py + 0.5) / s
            colour = None

            def page(rect, upper, lower):
                l, t, r, b = rect
                if not (l <= x < r and t <= y < b):
                    return None
                edge = 1.0
                if x < l + edge or x >= r - edge or y < t + edge or y >= b - edge:
                    return PALETTE["k"]
                margin = 3.0
                if x < l + margin or x >= r - margin or y < t + margin or y >= b - margin:
                    return PALETTE["w"]
                # the split runs from the page's top-right inner corner to its bottom-left one
                u = (x - (l + margin)) / (r - l - 2 * margin)
                v = (y - (t + margin)) / (b - t - 2 * margin)
                return upper if u + v < 1.0 else lower

            colour = page(back, PALETTE["m"], PALETTE["w"])
            l, t, r, b = front
            in_front = l <= x < r and t <= y < b
            if in_front and (x - (r - ear)) + (t + ear - y) > ear:
                # cut off by the folded corner: show what lies behind
                if (x - (r - ear)) + (t + ear - y) < ear + 1.0:
                    colour = PALETTE["k"]
                in_front = False
            if in_front:
                colour = page(front, PALETTE["G"], PALETTE["B"])
                fx, fy = x - (r - ear), y - t
                if 0 <= fx and fy < ear and fx <= fy + 1.0:
                    # the folded corner itself
                    colour = PALETTE["k"] if abs(fx - fy) < 1.0 or fx < 1.0 or fy >= ear - 1.0 else PALETTE["c"]
            row.append((colour + (255,)) if colour else (0, 0, 0, 0))
        pixels.append(row)
    return pixels


def main():
    for name, art in (("open", OPEN_FOLDER), ("exit", EXIT_DOOR), ("stop", STOP_SIGN)):
        pixels = grid_pixels(art)
        write_png(os.path.join(HERE, name + ".png"), pixels)
        write_png(os.path.join(HERE, name + "-disabled.png"), greyed(pixels))
    for size in (32, 48, 64, 128, 256):
        write_png(os.path.join(HERE, "quenbrix-%d.png" % size), program_icon(size))


if __name__ == "__main__":
    main()
