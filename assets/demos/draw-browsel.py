#!/usr/bin/env python3
# Draws the file selector's header sheet (browsel.txt) in this folder: two
# strips with the column captions, (0, 0) 180 x 8 over the name and
# information columns and (0, 16) 430 x 8 over the title column and the
# path line. The text art is what the build reads.
from sheet_art import caption, write_sheet

W, H = 432, 24
# Palette indices (assets/palette.txt): ramp shades, edge, caption.
KEYS = {"a": 18, "b": 20, "c": 22, "d": 24, "t": 137}

pic = [["." for _ in range(W)] for _ in range(H)]


def strip(y0, width):
    for y in range(8):
        for x in range(width):
            if y == 0:
                c = "d"
            elif y == 7:
                c = "a"
            else:
                c = "b" if (x + y) % 2 else "c" if y < 4 else "b"
            pic[y0 + y][x] = c


def text(x0, y0, s):
    def put(x, y):
        pic[y][x] = "t"
    caption(put, x0, y0, s)


strip(0, 180)
text(2, 1, "FILE NAME")
text(100, 1, "INFORMATION")
strip(16, 430)
text(10, 17, "TITLE")
text(130, 17, "PATH")

write_sheet("browsel",
            ["The file selector's header sheet: strips at (0, 0) 180 x 8 (name and information",
             "captions) and (0, 16) 430 x 8 (title and path captions)."],
            16, KEYS.items(), ["".join(r) for r in pic])
