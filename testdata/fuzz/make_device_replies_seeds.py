#!/usr/bin/env python3
"""Writes the seeds of device_replies_fuzz: for each device the selector byte, then a
run of replies (a length byte and the bytes), text answers with numbers where the text
drivers read them and binary frames for the frame drivers."""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "device_replies_fuzz")
DEVICES = 39  # 32 laser drivers, the second UV laser and six peripherals
REPLIES = [
    b"0000050000=50000=50\r\n",
    b"\x55\x46\x1f\x03\x00\xdc\x05\x00\x00\xf6",
    b"OK\r\n",
    b"power factor=37.0\n",
    b"$ERR\r\n",
    b"SCHA=120\r\n",
    b"+012.345\r\n",
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for device in range(DEVICES):
        data = bytes([device])
        for k in range(24):
            reply = REPLIES[(device + k) % len(REPLIES)]
            data += bytes([len(reply)]) + reply
        with open(os.path.join(OUT, "device_%02d" % device), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
