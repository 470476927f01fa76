#!/usr/bin/env python3
"""Writes the programs' icons: griddemo/Ortavo.ico (a small table with a
grey header row and fixed column and one selected cell) and
mrudemo/Pemblin.ico (the toolbar's open-folder image from
mrudemo/folder_image.py, drawn for each size there). Each icon holds 16, 20,
24, 32 and 48 pixel images, 32-bit BGRA with alpha plus the 1-bit mask older
readers use.

The .ico files are committed; run this again after changing a drawing:
    python3 res/make_icons.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "mrudemo"))
import folder_image  # noqa: E402  (the folder drawings at every size)

SIZES = (16, 20, 24, 32, 48)
CLEAR = (0, 0, 0, 0)


def opaque(rgb):
    return (*rgb, 255)


# ---------------------------------------------------------------- drawings

def folder(size):
    """The toolbar's folder as drawn for that size."""
    return folder_image.pixels(size)


GRID_COLS = (0, 3, 9, 15)          # column lines at 16 px; the first column is fixed
GRID_ROWS = (0, 3, 6, 9, 12, 15)   # row lines at 16 px; the first row is fixed
OUTLINE = (64, 64, 64)
LINE = (128, 128, 128)
FIXED = (192, 192, 192)
CELL = (255, 255, 255)
SELECTED = (0, 0, 128)
TEXT = (96, 96, 96)


def grid(size):
    """Drawn afresh for each size so that every line is one pixel wide."""
    scale = (size - 1) / 15
    cols = [round(c * scale) for c in GRID_COLS]
    rows = [round(r * scale) for r in GRID_ROWS]
    pixels = [[CLEAR] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if x in (0, size - 1) or y in (0, size - 1):
                colour = OUTLINE
            elif x in cols or y in rows:
                colour = LINE
            else:
                col = max(i for i, c in enumerate(cols) if c < x)
                row = max(i for i, r in enumerate(rows) if r < y)
                if col == 0 or row == 0:
                    colour = FIXED
                elif (col, row) == (1, 2):
                    colour = SELECTED
                else:
                    colour = CELL
            pixels[y][x] = opaque(colour)
    # From 32 px on, a stroke of "text" in the data cells, light on the
    # selected one.
    if size >= 32:
        for row in range(1, len(rows) - 1):
            for col in range(1, len(cols) - 1):
                y = (rows[row] + rows[row + 1]) // 2
                x0, x1 = cols[col] + 2, cols[col] + (cols[col + 1] - cols[col]) * 2 // 3
                colour = CELL if (col, row) == (1, 2) else TEXT
                for x in range(x0, x1 + 1):
                    pixels[y][x] = opaque(colour)
    return pixels


# ---------------------------------------------------------------- .ico

def dib(pixels):
    """One icon image: header (twice the height: colour plus mask), the
    BGRA rows bottom-up, then the mask rows (1 = transparent) padded to
    whole 32-bit words."""
    size = len(pixels)
    colour = bytearray()
    mask = bytearray()
    stride = (size + 31) // 32 * 4
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def ico(images):
    data = [dib(p) for p in images]
    out = bytearray(struct.pack("<HHH", 0, 1, len(data)))
    offset = 6 + 16 * len(data)
    for pixels, blob in zip(images, data):
        size = len(pixels)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                           len(blob), offset)
        offset += len(blob)
    for blob in data:
        out += blob
    return bytes(out)


def main():
    for path, draw in (("griddemo/Ortavo.ico", grid),
                       ("mrudemo/Pemblin.ico", folder)):
        with open(os.path.join(ROOT, path), "wb") as f:
            f.write(ico([draw(s) for s in SIZES]))
        print("wrote", path)


if __name__ == "__main__":
    main()
