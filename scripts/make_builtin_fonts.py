#!/usr/bin/env python3
"""Builds the engine's three built-in stroke fonts from the Hershey fonts.

The Hershey glyphs come from the Debian package hershey-fonts-data (*.jhf files).
Each output is a VXFONT image of version 02 with the coordinate divisor 10000:

  simplex   Roman simplex strokes (rowmans.jhf)
  complex   Roman duplex strokes (rowmand.jhf)
  monotxt   the simplex strokes centred in cells of one fixed advance

A capital letter is 1.0 font unit high (10000 in the file): the Hershey cap height
of 21 units. Besides printable ASCII every font carries the drawing symbols that
texts and dimensions ask for by code: degree, plus-minus, multiplication sign,
the diameter sign (U+2205 and U+00D8).

Usage: make_builtin_fonts.py [--hershey DIR] [--out DIR]
The output is deterministic: running it twice gives the same bytes.
"""

import argparse
import math
import os
import struct
import sys

DIVISOR = 10000
CAP = 21.0  # Hershey units from the base line (y = 9) to the cap line (y = -12)
BASE_Y = 9
HEADER_SIZE = 100
ENTRY_SIZE = 6


def read_jhf(path):
    """Glyphs of a .jhf file in file order: (left, right, [[(x, y), ...], ...]).

    A glyph line is a 5-character number, a 3-character vertex count and that many
    coordinate pairs (the first pair holds the margins); ' R' lifts the pen. Long
    glyphs may continue on the next lines.
    """
    with open(path, encoding="ascii") as f:
        lines = [line.rstrip("\r\n") for line in f]
    glyphs = []
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip():
            continue
        count = int(line[5:8])
        data = line[8:]
        while len(data) < 2 * count and i < len(lines):
            data += lines[i]
            i += 1
        if len(data) < 2 * count:
            raise ValueError(f"{path}: glyph {len(glyphs)} is cut short")
        left = ord(data[0]) - ord("R")
        right = ord(data[1]) - ord("R")
        strokes = [[]]
        for k in range(1, count):
            a, b = data[2 * k], data[2 * k + 1]
            if a == " " and b == "R":
                strokes.append([])
                continue
            strokes[-1].append((ord(a) - ord("R"), ord(b) - ord("R")))
        glyphs.append((left, right, [s for s in strokes if s]))
    return glyphs


def ascii_glyphs(path):
    """The printable ASCII glyphs (codes 32..126) of an ASCII-ordered .jhf file."""
    glyphs = read_jhf(path)
    if len(glyphs) < 95:
        raise ValueError(f"{path}: {len(glyphs)} glyphs, expected at least 95")
    return {32 + k: glyphs[k] for k in range(95)}


def circle(cx, cy, r, n=16):
    return [(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n)) for k in range(n + 1)]


def symbols(glyphs):
    """Drawing symbols composed in Hershey units (y downwards, base line at 9)."""
    out = {}
    plus = glyphs[ord("+")]
    o = glyphs[ord("O")]
    # Degree sign: a small ring at the cap line.
    out[0x00B0] = (-5, 5, [circle(0, -9, 3)])
    # Plus-minus: the plus raised, a bar under it.
    pl, pr, ps = plus
    raised = [[(x, y - 3) for x, y in s] for s in ps]
    bar = [[(pl + 4, 9), (pr - 4, 9)]]
    out[0x00B1] = (pl, pr, raised + bar)
    # Multiplication sign: two diagonals.
    out[0x00D7] = (-8, 8, [[(-5, -2), (5, 8)], [(5, -2), (-5, 8)]])
    # Diameter sign: the capital O crossed by a slash beyond its outline.
    ol, orr, os_ = o
    slash = [[(ol + 2, 11), (orr - 2, -14)]]
    out[0x00D8] = (ol, orr, os_ + slash)
    out[0x2205] = out[0x00D8]
    return out


def to_font_units(left, right, strokes, mono=None):
    """Strokes in file units: x from the left margin, y up from the base line."""
    scale = DIVISOR / CAP
    shift = -left
    advance = right - left
    if mono is not None and strokes:
        xs = [x for s in strokes for x, _ in s]
        lo, hi = min(xs), max(xs)
        squeeze = min(1.0, (mono - 3.0) / (hi - lo)) if hi > lo else 1.0
        mid = (lo + hi) / 2.0
        strokes = [[(mid + (x - mid) * squeeze, y) for x, y in s] for s in strokes]
        shift = mono / 2.0 - mid
        advance = mono
    elif mono is not None:
        advance = mono
    polys = []
    for s in strokes:
        polys.append([(round((x + shift) * scale), round((BASE_Y - y) * scale)) for x, y in s])
    width = max((x for p in polys for x, _ in p), default=0)
    top = max((y for p in polys for _, y in p), default=0)
    return width, round(advance * scale), top, polys


def encode_record(width, advance, top, polys):
    if len(polys) > 255 or any(len(p) > 255 for p in polys):
        raise ValueError("a glyph has more than 255 polylines or points")
    out = bytearray(struct.pack("<hhhBB", width, advance, top, len(polys), 0))
    out += bytes(len(p) for p in polys)
    for p in polys:
        for x, y in p:
            out += struct.pack("<hh", x, y)
    if len(out) - 8 - len(polys) > 10000:
        raise ValueError("a glyph holds more than 10000 bytes of points")
    return bytes(out)


def build_image(name, glyphs):
    """A VXFONT image of version 02: header, character table, records."""
    codes = sorted(glyphs)
    records = [encode_record(*glyphs[c]) for c in codes]
    n = len(codes)
    base = HEADER_SIZE + ENTRY_SIZE * n
    header = bytearray(HEADER_SIZE)
    header[0:6] = b"VXFONT"
    header[6:8] = b"02"
    encoded = name.encode("ascii")
    header[8:8 + len(encoded)] = encoded
    struct.pack_into("<HH", header, 56, n, DIVISOR)
    header[60] = 0  # strokes, not outlines
    struct.pack_into("<I", header, 64, base)
    header[68] = 1  # four-byte points without on-curve flags
    table = bytearray()
    offset = 0
    for code, rec in zip(codes, records):
        table += struct.pack("<HI", code, offset)
        offset += len(rec)
    return bytes(header) + bytes(table) + b"".join(records)


def font_glyphs(source, mono=None):
    glyphs = dict(source)
    glyphs.update(symbols(source))
    return {code: to_font_units(*g, mono=mono) for code, g in glyphs.items()}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--hershey", default="/usr/share/hershey-fonts")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "engine", "text", "fonts"))
    args = ap.parse_args()

    simplex = ascii_glyphs(os.path.join(args.hershey, "rowmans.jhf"))
    duplex = ascii_glyphs(os.path.join(args.hershey, "rowmand.jhf"))
    fonts = {
        "simplex": font_glyphs(simplex),
        "complex": font_glyphs(duplex),
        "monotxt": font_glyphs(simplex, mono=21.0),
    }
    os.makedirs(args.out, exist_ok=True)
    for name, glyphs in fonts.items():
        image = build_image(name, glyphs)
        path = os.path.join(args.out, name + ".vxg")
        with open(path, "wb") as f:
            f.write(image)
        print(f"{path}: {len(glyphs)} characters, {len(image)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
