#!/usr/bin/env python3
"""Pemblin's folder image: an open yellow folder with a black arrow curving
over its top right corner, drawn at 16, 20, 24, 32 and 48 pixels.

Prints the image list data as a form resource binary value
("Bitmap = { ... }"), in the layout vcl/ImgList.h describes: one block per
size, 16 px first (the list's size at 96 dpi).

    python3 mrudemo/folder_image.py           # paste the output into Main.dfm
    python3 mrudemo/folder_image.py --show    # the drawings as letters

The 16 px drawing is made by hand. The larger ones come from the shapes the
16 px one is made of (the folder's back with its tab, the front flap, the
arrow's arc and head), placed on whole pixels for each size, so that every
outline stays one pixel wide and every slant 45 degrees. The same shapes
with the 16 px geometry give the hand-made drawing back, which main()
checks.
"""
import struct
import sys
from typing import NamedTuple

SIZES = (16, 20, 24, 32, 48)

# '.' transparent, K black, Y yellow, W white, D the darker yellow of the
# front flap.
ROWS = [
    "................",
    ".........KKK....",
    "........K...K.K.",
    "........K....KK.",
    ".KKK........KKK.",
    "KWYWK...........",
    "KYWYWKKKKKKK....",
    "KWYWYWYWYWYK....",
    "KYWYWYKKKKKKKKKK",
    "KWYWYKDDDDDDDDK.",
    "KYWYKDDDDDDDDK..",
    "KWYKDDDDDDDDK...",
    "KYKDDDDDDDDK....",
    "KKDDDDDDDDK.....",
    "KKKKKKKKKK......",
    "................",
]
COLOURS = {  # R, G, B
    "K": (0, 0, 0),
    "Y": (255, 255, 0),
    "W": (255, 255, 255),
    "D": (192, 160, 0),
}


class Folder(NamedTuple):
    """Where the shapes lie at one size, in pixels (rows and columns from 0
    at the top left; 'end' values are one past the last pixel)."""
    tab_top: int      # the tab's top row; its top left corner is cut off
    tab_end: int      # end of the tab's top row; the tab widens by one pixel a row below it
    back_top: int     # the back's top row, right of the tab
    back_end: int     # end of the back's rows, down to the flap
    flap_top: int     # the flap's top row; it slants left one pixel a row
    flap_end: int     # end of the flap's top row
    bottom: int       # the last row of the folder; the flap ends there at column 0
    arc_x: int        # the arc's centre; it is the upper half of a circle
    arc_y: int
    arc_radius: int
    arc_width: int    # the arc's thickness, growing inwards
    head: int         # the arrow head's legs: a right triangle whose right angle is at its bottom right


GEOMETRY = {
    16: Folder(tab_top=4, tab_end=4, back_top=6, back_end=12, flap_top=8, flap_end=16, bottom=14,
               arc_x=10, arc_y=3, arc_radius=2, arc_width=1, head=3),
    20: Folder(tab_top=5, tab_end=5, back_top=8, back_end=15, flap_top=10, flap_end=20, bottom=18,
               arc_x=13, arc_y=4, arc_radius=3, arc_width=1, head=3),
    24: Folder(tab_top=6, tab_end=6, back_top=9, back_end=18, flap_top=12, flap_end=24, bottom=21,
               arc_x=15, arc_y=5, arc_radius=3, arc_width=1, head=5),
    32: Folder(tab_top=8, tab_end=8, back_top=12, back_end=24, flap_top=16, flap_end=32, bottom=29,
               arc_x=20, arc_y=6, arc_radius=4, arc_width=1, head=5),
    48: Folder(tab_top=12, tab_end=12, back_top=18, back_end=36, flap_top=24, flap_end=48, bottom=44,
               arc_x=30, arc_y=9, arc_radius=6, arc_width=2, head=9),
}


def circle(radius):
    """The offsets of a one pixel wide circle (midpoint algorithm)."""
    points = set()
    x, y, p = radius, 0, 1 - radius
    while x >= y:
        for dx, dy in ((x, y), (y, x)):
            points |= {(dx, dy), (-dx, dy), (dx, -dy), (-dx, -dy)}
        y += 1
        if p < 0:
            p += 2 * y + 1
        else:
            x -= 1
            p += 2 * (y - x) + 1
    return points


def outlined(grid, spans, fill):
    """Paints a shape given as {row: (start, end)}: the pixels with a side
    on the outside black, the others `fill(x, y)`."""
    inside = {(x, y) for y, (a, b) in spans.items() for x in range(a, b)}
    for x, y in inside:
        edge = any(n not in inside for n in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)))
        grid[y][x] = "K" if edge else fill(x, y)


def drawn(g, size):
    """The letter rows of the folder at `size` from its geometry."""
    grid = [["."] * size for _ in range(size)]

    def flap_left(row):
        return g.bottom - row

    back = {}
    for row in range(g.tab_top, g.back_top):
        i = row - g.tab_top
        back[row] = (1 if i == 0 else 0, g.tab_end + i)
    for row in range(g.back_top, g.flap_top + 1):
        back[row] = (0, g.back_end)
    for row in range(g.flap_top + 1, g.bottom + 1):
        back[row] = (0, flap_left(row) + 1)
    outlined(grid, back, lambda x, y: "W" if (x + y) % 2 == 0 else "Y")

    flap = {row: (flap_left(row), g.flap_end - (row - g.flap_top)) for row in range(g.flap_top, g.bottom + 1)}
    outlined(grid, flap, lambda x, y: "D")

    # The arc: the circle's upper half, ending on the right a row above the
    # centre where the head takes over; the head's slanted side faces the
    # arc's end.
    ring = set()
    for r in range(g.arc_radius - g.arc_width + 1, g.arc_radius + 1):
        ring |= circle(r)
    if g.arc_width > 1:  # close the gaps between neighbouring circles
        ring |= {(dx, dy) for dx in range(-g.arc_radius, g.arc_radius + 1)
                 for dy in range(-g.arc_radius, 1)
                 if (g.arc_radius - g.arc_width + 0.5) ** 2 <= dx * dx + dy * dy <= (g.arc_radius + 0.5) ** 2}
    for dx, dy in ring:
        if dy <= 0 and (dx < 0 or dy < 0):
            grid[g.arc_y + dy][g.arc_x + dx] = "K"
    half = (g.head - 1) // 2
    right = g.arc_x + g.arc_radius + 1 + half
    low = g.arc_y + half
    for y in range(low - g.head + 1, low + 1):
        for x in range(right - g.head + 1, right + 1):
            if (right - x) + (low - y) <= g.head - 1:
                grid[y][x] = "K"
    return ["".join(r) for r in grid]


def rows(size):
    """The letter rows of the drawing at `size`."""
    return ROWS if size == 16 else drawn(GEOMETRY[size], size)


def pixels(size):
    """The drawing at `size` as rows of (R, G, B, A)."""
    return [[(0, 0, 0, 0) if c == "." else (*COLOURS[c], 255) for c in row] for row in rows(size)]


def image_data():
    data = bytearray()
    for size in SIZES:
        data += b"IL32" + struct.pack("<III", size, size, 1)
        for row in pixels(size):
            for r, g, b, a in row:
                data += bytes((b, g, r, a))
    return bytes(data)


def check():
    assert len(ROWS) == 16 and all(len(r) == 16 for r in ROWS)
    assert drawn(GEOMETRY[16], 16) == ROWS, "the shapes no longer give the hand-made drawing"
    for size in SIZES:
        assert len(rows(size)) == size and all(len(r) == size for r in rows(size))


def main():
    check()
    if "--show" in sys.argv[1:]:
        for size in SIZES:
            print(f"{size}:", *rows(size), "", sep="\n")
        return
    hexed = image_data().hex().upper()
    print("    Bitmap = {")
    for i in range(0, len(hexed), 64):
        print("      " + hexed[i:i + 64] + ("}" if i + 64 >= len(hexed) else ""))


if __name__ == "__main__":
    main()
