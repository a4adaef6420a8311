#!/usr/bin/env python3
"""Writes a RAR 4 archive with stored (uncompressed) entries, field by field from the
format's rules, as Rar.exe on Windows writes one: DOS host, '\\' between folder names.

    make_rar.py out.rar name=text [name=text ...]

A name ending in '/' is a folder entry. No RAR writer is packaged for Debian, so the
tests that read a real RAR archive make theirs with this script.
"""
import struct
import sys
import zlib

MARK = b"Rar!\x1a\x07\x00"
HEAD_MAIN, HEAD_FILE, HEAD_END = 0x73, 0x74, 0x7B
LONG_BLOCK = 0x8000
DIRECTORY = 0x00E0  # dictionary bits all set: the entry is a folder
DOS_TIME = (44 << 25) | (1 << 21) | (1 << 16)  # 2024-01-01 00:00:00


def block(kind, flags, body):
    """A block header: CRC16 (low half of the CRC32 of what follows it), type, flags, size."""
    rest = struct.pack("<BHH", kind, flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(rest) & 0xFFFF) + rest


def entry(name, data, folder):
    stored = name.replace("/", "\\").encode("ascii")
    flags = LONG_BLOCK | (DIRECTORY if folder else 0)
    body = struct.pack(
        "<IIBIIBBHI",
        len(data),  # packed size
        len(data),  # unpacked size
        0,  # host: MS-DOS
        zlib.crc32(data) & 0xFFFFFFFF,
        DOS_TIME,
        20,  # version needed: 2.0
        0x30,  # method: store
        len(stored),
        0x10 if folder else 0x20,  # attributes: folder or archive bit
    ) + stored
    return block(HEAD_FILE, flags, body) + data


def main(argv):
    out = argv[1]
    parts = [MARK, block(HEAD_MAIN, 0, b"\x00" * 6)]
    for item in argv[2:]:
        name, _, text = item.partition("=")
        folder = name.endswith("/")
        parts.append(entry(name.rstrip("/"), b"" if folder else text.encode("utf-8"), folder))
    parts.append(block(HEAD_END, 0x4000, b""))
    with open(out, "wb") as f:
        f.write(b"".join(parts))


if __name__ == "__main__":
    main(sys.argv)
