#!/usr/bin/env python3
"""Prints the image list data of Pemblin's folder image as a form resource
binary value ("Bitmap = { ... }"), in the layout vcl/ImgList.h describes:
an open yellow folder with a black arrow curving over its top right corner.

Usage: python3 mrudemo/folder_image.py  (paste the output into Main.dfm)
"""
import struct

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


def image_data():
    assert len(ROWS) == 16 and all(len(r) == 16 for r in ROWS)
    data = bytearray(b"IL32" + struct.pack("<III", 16, 16, 1))
    for row in ROWS:
        for c in row:
            if c == ".":
                data += bytes(4)
            else:
                r, g, b = COLOURS[c]
                data += bytes((b, g, r, 255))
    return bytes(data)


def main():
    hexed = image_data().hex().upper()
    print("    Bitmap = {")
    for i in range(0, len(hexed), 64):
        print("      " + hexed[i:i + 64] + ("}" if i + 64 >= len(hexed) else ""))


if __name__ == "__main__":
    main()
