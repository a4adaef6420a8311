#!/usr/bin/env python3
"""Writes the seeds of engine_imports_fuzz into testdata/fuzz/engine_imports_fuzz: each
file is the reader's selector byte followed by a small file of that kind, made here
from the formats' rules (and with opj_compress and shapelib's tools, which must be
installed). The TIN file seed, tin_surface, is the selector byte 9 before a file the
engine wrote itself (five points through gxTIN_AddPoint, saved with gxTIN_FileSave)."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "engine_imports_fuzz")


def put(name, selector, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes([selector]) + data)


def bmp(width, height, bits, palette, rows):
    """A BMP file image: rows bottom-up, each padded to 4 bytes."""
    stride = (width * bits + 31) // 32 * 4
    pixels = b"".join(r.ljust(stride, b"\0") for r in rows)
    table = b"".join(bytes([b, g, r, 0]) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, len(palette), 0)
    offset = 14 + 40 + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + table + pixels


def png(width, height, rgb_rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + r for r in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def truetype():
    """A TrueType font of three glyphs: .notdef, I (a bar) and A (a curved triangle)."""
    glyphs = [b""]
    def simple(contours, points, flags):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        body = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
        body += b"".join(struct.pack(">H", c) for c in contours) + struct.pack(">H", 0)
        body += bytes(flags)
        x = y = 0
        for px, _ in points:
            body += struct.pack(">h", px - x)
            x = px
        for _, py in points:
            body += struct.pack(">h", py - y)
            y = py
        return body + b"\0" * (-len(body) % 4)
    glyphs.append(simple([3], [(100, 0), (100, 700), (200, 700), (200, 0)], [1, 1, 1, 1]))
    glyphs.append(simple([2], [(0, 0), (300, 900), (600, 0)], [1, 0, 1]))
    loca = [0]
    for g in glyphs:
        loca.append(loca[-1] + len(g))
    tables = {}
    tables[b"glyf"] = b"".join(glyphs)
    tables[b"loca"] = b"".join(struct.pack(">I", o) for o in loca)
    tables[b"head"] = struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                                  0, 0, 600, 900, 0, 8, 2, 1, 0)
    tables[b"hhea"] = struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 900, -100, 0, 700, 0, 0, 600, 1, 0, 0,
                                  0, 0, 0, 0, 0, 3)
    tables[b"hmtx"] = struct.pack(">HhHhHh", 500, 0, 300, 100, 600, 0)
    tables[b"maxp"] = struct.pack(">IHHHHHHHHHHHHHH", 0x10000, 3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    segs = [(ord("A"), ord("A"), 2 - ord("A")), (ord("I"), ord("I"), 1 - ord("I")), (0xFFFF, 0xFFFF, 1)]
    n = len(segs)
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, 4, 1, 2 * n - 4)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segs) + b"\0\0"
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segs)
    sub += b"".join(struct.pack(">h", d) for _, _, d in segs)
    sub += b"\0\0" * n
    tables[b"cmap"] = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    tables[b"OS/2"] = struct.pack(">HhHHHhhhhhhhhhhh10sIIII4sHHHhhhHH", 0, 450, 400, 5, 0, 100, 100, 0, 0, 100,
                                  100, 0, 0, 50, 300, 0, b"\0" * 10, 0, 0, 0, 0, b"NONE", 0, 65, 73, 900,
                                  -100, 0, 900, 100)
    names = sorted(tables)
    offset = 12 + 16 * len(names)
    directory = struct.pack(">IHHHH", 0x10000, len(names), 32, 1, len(names) * 16 - 32)
    body = b""
    for tag in names:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return directory + body


def main():
    os.makedirs(OUT, exist_ok=True)
    grey = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 0, 255)]
    put("bmp_24bit", 0, bmp(3, 2, 24, [], [b"\x00\x00\xff\x00\xff\x00\xff\x00\x00", b"\xff" * 9]))
    put("bmp_8bit", 0, bmp(4, 2, 8, grey, [b"\x00\x01\x02\x03", b"\x03\x02\x01\x00"]))
    put("bmp_32bit_packed", 1, bmp(2, 2, 32, [], [b"\x10\x20\x30\x00\x10\x20\x30\x80", b"\xff" * 8]))
    info = bmp(9, 2, 1, grey[:2], [b"\xa5\x80", b"\x5a\x00"])[14:]
    put("dib_1bit", 2, info)
    image = bmp(2, 2, 24, [], [b"\x01\x02\x03\x04\x05\x06", b"\x07\x08\x09\x0a\x0b\x0c"])
    packed = zlib.compress(image)
    put("bmp_compressed", 3, struct.pack("<II", len(image), len(packed)) + packed)

    tile = zlib.compress(b"\x40" * 5470200, 9)
    record = struct.pack("<4d8I", 10.0, 20.0, 0.5, 0.0, 1350, 1350, 1, 1, 1, 1, 1, 1)
    record += bytes([1, 255, 255, 255, 1]) + b"\0" * 3
    title = "seed".encode("utf-16-le")
    bri = b">>BRI0001\0" + struct.pack("<I", 4) + title + record
    bri += struct.pack("<II", 5470200, len(tile)) + tile + struct.pack("<I", 0) * 2
    put("bri_one_tile", 4, bri)

    with tempfile.TemporaryDirectory() as tmp:
        pgm = os.path.join(tmp, "grey.pgm")
        with open(pgm, "wb") as f:
            f.write(b"P5\n16 12\n255\n" + bytes(i % 256 for i in range(0, 192 * 3, 3)))
        ppm = os.path.join(tmp, "colour.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n8 8\n255\n" + bytes((i * 37) % 256 for i in range(192)))
        for src, dst, extra in ((pgm, "grey.j2k", ["-n", "2"]), (ppm, "colour.jp2", ["-n", "2"])):
            out = os.path.join(tmp, dst)
            subprocess.run(["opj_compress", "-i", src, "-o", out] + extra, check=True, stdout=subprocess.DEVNULL)
            put("jpeg2000_" + dst.replace(".", "_"), 5, open(out, "rb").read())
        put("library_ppm", 6, open(ppm, "rb").read())

        shp = os.path.join(tmp, "survey.shp")
        subprocess.run(["shpcreate", shp, "polygon"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["shpadd", shp, "0", "0", "0", "10", "10", "10", "10", "0", "0", "0", "+", "2", "2", "2", "4",
                        "4", "4", "2", "2"], check=True, stdout=subprocess.DEVNULL)
        put("shapefile_polygon", 8, open(shp, "rb").read())
        pts = os.path.join(tmp, "marks.shp")
        subprocess.run(["shpcreate", pts, "multipoint"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["shpadd", pts, "1", "2", "3", "4", "5", "6"], check=True, stdout=subprocess.DEVNULL)
        put("shapefile_multipoint", 8, open(pts, "rb").read())

    put("library_png", 6, png(2, 2, [b"\xff\x00\x00\x00\xff\x00", b"\x00\x00\xff\xff\xff\xff"]))
    put("truetype_three_glyphs", 7, truetype())
    put("survey_text", 10, b"Survey 2024\n1 P1 0 0 1.5\n2 P2 10 0 2\n3 P3 0 10 3\n4 P4 10 10 2.5\n"
                           b"TRIANGLES\n1 1 2 3 0 0 0\n2 2 4 3 0 0 0\n")
    put("points_text", 11, b"0 0 1 A\n10 0 2 B\n0 10 3\n10 10 2.5 D\r\n5 5 4\n")


if __name__ == "__main__":
    sys.exit(main())
