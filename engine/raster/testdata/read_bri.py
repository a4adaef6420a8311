#!/usr/bin/env python3
"""Reads a BRI tile file with nothing but struct and zlib, as an outside check of
the engine's writer: prints the record and, per tile, its raw length and the
first three bytes of its pixels; exits 1 on any inconsistency."""
import struct
import sys
import zlib


def main(path):
    data = open(path, "rb").read()
    tag = data[:10]
    if tag[:5] != b">>BRI" or tag[9] != 0:
        sys.exit("bad tag %r" % tag)
    version = int(tag[5:9])
    (units,) = struct.unpack_from("<I", data, 10)
    title = data[14:14 + 2 * units].decode("utf-16-le")
    at = 14 + 2 * units
    ox, oy, px, fill, w, h, c0, r0, c1, r1, c2, r2 = struct.unpack_from("<4d8I", data, at)
    transparent, red, green, blue, compressed = struct.unpack_from("<5B", data, at + 64)
    print("version %d title %s origin %g %g pixel %g fill %g size %d %d" % (version, title, ox, oy, px, fill, w, h))
    print("levels %d %d %d %d %d %d transparent %d colour %d %d %d compressed %d"
          % (c0, r0, c1, r1, c2, r2, transparent, red, green, blue, compressed))
    at += 72
    for level, count in enumerate((c0 * r0, c1 * r1, c2 * r2)):
        for index in range(count):
            (raw,) = struct.unpack_from("<I", data, at)
            at += 4
            if raw == 0:
                print("tile %d %d empty" % (level, index))
                continue
            (packed,) = struct.unpack_from("<I", data, at)
            at += 4
            pixels = zlib.decompress(data[at:at + packed])
            at += packed
            if len(pixels) != raw:
                sys.exit("tile %d %d unpacks to %d bytes, header says %d" % (level, index, len(pixels), raw))
            print("tile %d %d raw %d first %d %d %d" % (level, index, raw, pixels[0], pixels[1], pixels[2]))
    if at != len(data):
        sys.exit("%d bytes after the last tile" % (len(data) - at))


if __name__ == "__main__":
    main(sys.argv[1])
