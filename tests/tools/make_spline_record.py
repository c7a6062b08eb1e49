#!/usr/bin/python3
"""Writes one spline record of format version 2, field by field from the
record's table, as an outside writer would: a closed spline of three points
named "CanalTip\xe9" (Windows-1252), followed by a byte that belongs to the
next record.

Usage: make_spline_record.py OUTPUT
"""

import struct
import sys

POINTS = [(1.5, -2.0, 3.25), (4.0, 5.5, -6.0), (-7.125, 8.0, 9.5)]


def record():
    n = len(POINTS)
    head = struct.pack("<ii", n * 12 + 64, n)
    head += struct.pack("<4f", 0.75, 2.5, 0.25, 0.02)  # spline parameter, radius, drag, precision
    head += struct.pack("<BB", 1, 0)  # closed, all set
    head += bytes(range(26, 64))  # the reserved bytes, which readers skip
    assert len(head) == 64
    body = b"".join(struct.pack("<3f", *p) for p in POINTS)
    name = "CanalTip\u00e9".encode("cp1252") + b"\xa3"
    return head + body + name


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(record() + b"\x7f")
