#!/usr/bin/env python3
"""Writes the fuzz targets' small synthetic seed corpus into fuzz/corpus/."""
import os

BASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(kind, name, content):
    os.makedirs(os.path.join(BASE, kind), exist_ok=True)
    with open(os.path.join(BASE, kind, name), "wb") as file:
        file.write(content)


quiet = bytearray([0x04]) * 4648
quiet[4480:4640] = bytes(160)
write("map", "quiet", quiet)

busy = bytearray(quiet)
for index, code in enumerate((0x28, 0x88, 0x2C, 0x30)):
    busy[100 + index * 64] = code
busy[3717] = 0x30
# tile, column, row; the last stands off the map
for entry, (tile, col, row) in enumerate(((0x44, 10, 5), (0x08, 30, 20), (0x55, 30, 20),
                                          (0x60, 63, 63), (0x61, 70, 2))):
    if row < 64 and col < 64:
        busy[row * 64 + col] = 0x10
    busy[4512 + entry], busy[4544 + entry], busy[4576 + entry] = tile, col, row
write("map", "transports-and-monsters", busy)
write("map", "short", bytes([0x28, 0x2C, 0x30, 0x88]) * 25)

for name, line in (("one", "1\n"), ("leading-zero", "01\n"), ("words", "3 and more\n"),
                   ("huge", "99999999999\n"), ("empty", "\n"), ("blank", "  2\n"),
                   ("plus", "+4\n"), ("no-newline", "4"), ("two-lines", "2\n5\n")):
    write("answer", name, line.encode())

# the file's 4 bytes, then one byte per toggle
for name, content in (("defaults", b"\x01\x00\x01\x00"),
                      ("toggles", b"\x01\x00\x01\x00\x00\x01\x02\x00"),
                      ("odd-bytes", b"\x02\x0a\x1a\xff\x01\x01"),
                      ("all-on", b"\x01\x01\x01\x01\x02")):
    write("config", name, content)
