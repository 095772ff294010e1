#!/usr/bin/env python3
# Draws the demo plug-ins' text art (water.txt, tunnel.txt, statusline.txt,
# trackview.txt) in this folder. The text art is what the build reads; run this again only
# to change the pictures. Both textures wrap at 128 in both directions.
import math

from sheet_art import caption, write_sheet

KEYS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstu"  # pixel values 1 ... 47


def texture(name, colours, value):
    rows = ["".join(KEYS[max(1, min(47, int(value(x, y)))) - 1] for x in range(128)) for y in range(128)]
    write_sheet(name, ["%s: 128 x 128, 48 colours of its own, loaded at the texture's palette place" % name],
                208, [(KEYS[v - 1], 208 + v) for v in range(1, 48)], rows, colours)


def ramp(stops):
    out = ["000000"]
    for v in range(1, 48):
        t = (v - 1) / 46 * (len(stops) - 1)
        i = min(int(t), len(stops) - 2)
        f = t - i
        a, b = stops[i], stops[i + 1]
        out.append("%02x%02x%02x" % tuple(int(a[k] + (b[k] - a[k]) * f) for k in range(3)))
    return out


TAU = 2 * math.pi


def water(x, y):
    u, v = TAU * x / 128, TAU * y / 128
    w = (math.sin(u * 2 + math.sin(v * 3)) + math.sin(v * 2 + math.cos(u)) +
         0.5 * math.sin((u + v) * 3) + 0.5 * math.cos((u - v) * 4))
    return 24 + w * 7.5


def tunnel(x, y):
    # Stone blocks: 8 rows of 16, every other row shifted by half a block.
    row = y // 16
    bx = (x + (8 if row % 2 else 0)) % 16
    by = y % 16
    mortar = bx < 1 or by < 1
    grain = math.sin(TAU * x / 64 + math.sin(TAU * y / 32)) * 4 + math.cos(TAU * (x + y) / 128 * 5) * 3
    if mortar:
        return 4 + grain / 3
    block = ((x + (8 if row % 2 else 0)) // 16) % 8
    shade = 30 - (bx + by) / 3 + ((row * 3 + block * 5) % 8)
    return shade + grain


texture("water", ramp([(4, 12, 40), (10, 60, 120), (40, 140, 200), (200, 240, 255)]), water)
texture("tunnel", ramp([(10, 6, 4), (80, 50, 30), (160, 120, 80), (250, 220, 170)]), tunnel)

# Status line sheet: 368 x 41 at palette offset 16 (pixel v shows 16 + v).
W, H = 368, 41
pic = [["." for _ in range(W)] for _ in range(H)]
SKEYS = "abcdefghijklmno"  # palette 17 ... 31


def put(x, y, index):
    pic[y][x] = SKEYS[index - 17]


def panel(x0, y0, w, h):
    for y in range(h):
        for x in range(w):
            c = 18
            if y == 0:
                c = 21
            elif y == h - 1:
                c = 17
            elif x == 0 or x == w - 1:
                c = 19
            put(x0 + x, y0 + y, c)


panel(0, 0, 275, 10)
panel(0, 16, 366, 10)


def icon(x0, rows):
    for y, text in enumerate(rows):
        for x, ch in enumerate(text):
            if ch == "#":
                put(x0 + x, 35 + y, 29)
            elif ch == "+":
                put(x0 + x, 35 + y, 24)


# Option 32: two arrows round a loop (repeat).
icon(3, ["..#########...",
         ".#.........#+.",
         "#+.........+#.",
         ".#+.........#.",
         "..+#.......#..",
         "....#######..."])
# Option 33: dice (random order).
icon(24, ["#######.#######",
          "#+....#.#+...+#",
          "#..+..#.#.....#",
          "#....+#.#..+..#",
          "#.....#.#+...+#",
          "#######.#######"])
# MIDI output: a five-pin socket.
icon(141, ["...#####...",
           ".##.....##.",
           "#.+.+.+.+.#",
           "#....+....#",
           ".##.....##.",
           "...#####..."])
# Line-in: a plug and its lead.
icon(174, ["..........####......",
           "#########+#..###....",
           "..........#...######",
           "..........#...######",
           "#########+#..###....",
           "..........####......"])

write_sheet("statusline",
            ["The status line's sheet: backgrounds at (0, 0) 275 x 10 and (0, 16) 366 x 10,",
             "icons in row 35 (option 32 at x 3, option 33 at 24, MIDI at 141, line-in at 174)."],
            16, [(ch, 17 + i) for i, ch in enumerate(SKEYS)], ["".join(r) for r in pic])


# Song status viewer sheet: 368 x 152 at palette offset 16. The lit keys are
# drawn in index 79; the viewer's colour series steps them down to 65.
W, H = 368, 152
tv = [[0] * W for _ in range(H)]
TKEYS = {17: "a", 18: "b", 20: "c", 21: "d", 22: "e", 24: "f", 26: "g", 29: "h", 30: "i",
         36: "j", 37: "k", 38: "l", 79: "m"}


def tput(x, y, index):
    tv[y][x] = index


def octave(y0, white, black, edge):
    for y in range(13):
        for x in range(27):
            c = white if x % 4 != 3 else edge
            if y == 12:
                c = edge
            tput(x, y0 + y, c)
    for bx in (2, 6, 14, 18, 22):
        for y in range(8):
            for x in range(3):
                tput(bx + x, y0 + y, black)


octave(0, 30, 17, 20)
octave(14, 22, 17, 18)


def lit(x0, width, height, notched):
    for y in range(height):
        for x in range(width):
            if y < 8 and x in notched:
                continue
            tput(x0 + x, y, 79)


lit(32, 3, 12, (2,))    # C, F: the black key to the right
lit(36, 3, 8, ())       # the black keys
lit(40, 3, 12, (0, 2))  # D, G, A: black keys on both sides
lit(44, 3, 12, (0,))    # E, B: the black key to the left


def shape(x0, y0, rows, colours):
    for y, text in enumerate(rows):
        for x, ch in enumerate(text):
            if ch in colours:
                tput(x0 + x, y0 + y, colours[ch])


# Row marker (the selected channel's shows it two palette places up: 38).
shape(0, 80, ["##.........",
              "####.......",
              "######.....",
              "######.....",
              "####.......",
              "##........."], {"#": 36})
# Channel icon: a speaker; MIDI icon: a five-pin socket.
shape(0, 88, ["...#.......",
              "..##..+....",
              "####...+...",
              "####...+...",
              "..##..+....",
              "...#......."], {"#": 24, "+": 21})
shape(0, 96, ["..#####....",
              ".#.....#...",
              "#.+.+.+.#..",
              "#...+...#..",
              ".#.....#...",
              "..#####...."], {"#": 37, "+": 38})

# Header strip: column captions over the channel rows, drawn at the row's
# x + 260, so caption column c stands over row column c + 260.
for y in range(8):
    for x in range(368):
        tput(x, 144 + y, 18 if y < 7 else 20)
for column, text in ((46, "PG"), (60, "NAME"), (150, "ENV"), (180, "VOL"), (204, "EXP"),
                     (222, "PAN"), (256, "STREAM"), (291, "NOTE"), (329, "LP")):
    caption(lambda x, y: tput(x, y, 26), column, 145, text)

write_sheet("trackview",
            ["The song status viewer's sheet: octave strips at (0, 0) and (0, 14) 27 x 13, lit keys",
             "at (32, 0), (36, 0), (40, 0), (44, 0), row marker (0, 80), channel icon (0, 88), MIDI",
             "icon (0, 96) 11 x 6 each, header strip (0, 144) 368 x 8."],
            16, [(ch, index) for index, ch in sorted(TKEYS.items())],
            ["".join(TKEYS[v] if v else "." for v in r) for r in tv])
