# What draw-art.py and draw-browsel.py share: the writer of a sheet's text
# art and the 3 x 5 capital font of the sheets' header captions.
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write_sheet(name, comments, offset, keys, rows, colours=()):
    """Writes name.txt in this folder: the comment lines, the size of the
    rows, the palette offset, the sheet's own colours when it has them, the
    (character, palette index) keys and the rows of art."""
    lines = ["# " + c for c in comments]
    lines += ["size %d %d" % (len(rows[0]), len(rows)), "offset %d" % offset]
    if colours:
        lines.append("colours own %d" % len(colours))
        lines += ["colour %d %s" % (v, rgb) for v, rgb in enumerate(colours)]
    lines += ["key %s %d" % key for key in keys]
    lines.append("art")
    lines += rows
    with open(os.path.join(HERE, name + ".txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


GLYPHS = {
    "A": ["###", "#.#", "###", "#.#", "#.#"], "C": ["###", "#..", "#..", "#..", "###"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."], "E": ["###", "#..", "##.", "#..", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."], "G": ["###", "#..", "#.#", "#.#", "###"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"], "I": ["###", ".#.", ".#.", ".#.", "###"],
    "L": ["#..", "#..", "#..", "#..", "###"], "M": ["#.#", "###", "###", "#.#", "#.#"],
    "N": ["##.", "#.#", "#.#", "#.#", "#.#"], "O": ["###", "#.#", "#.#", "#.#", "###"],
    "P": ["###", "#.#", "###", "#..", "#.."], "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": ["###", "#..", "###", "..#", "###"], "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."], "W": ["#.#", "#.#", "###", "###", "#.#"],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"], "Y": ["#.#", "#.#", ".#.", ".#.", ".#."],
}


def caption(put, x0, y0, text):
    """Calls put(x, y) for every lit pixel of text, 4 pixels a character;
    characters without a glyph (the blank) are left empty."""
    for i, ch in enumerate(text):
        for y, row in enumerate(GLYPHS.get(ch, ())):
            for x, bit in enumerate(row):
                if bit == "#":
                    put(x0 + 4 * i + x, y0 + y)
