#!/usr/bin/python3
"""End to end: the milling preview in the real program, driven by its
test-only command script.

A closed cylinder (radius 10, height 4, rims rounded) comes in as a model node;
"Milling Preview" is inserted behind it, Head Radius set to 1.7, Slice
Offset to 2 and Show Slices checked, and Apply computes the layers without
a message; the view then shows the corrected layers' green. The tree is
saved: the record's fields from the data offset are those the tree file
format gives, byte for byte. A second start opens the tree again and the
form shows the same head radius.

Usage: milling_preview_e2e.py PATH/TO/workbench
"""

import math
import os
import struct
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import command_starts, main_in_work_folder  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, read_png  # noqa: E402

SEGMENTS = 96


def rounded_profile():
    """Radius 10, height 4, the rims rounded with radius 1, in steps of
    about 0.25 (the slicing needs a surface fine enough to offset)."""
    corners = [(0, 0), (9, 0)]
    corners += [(9 + math.sin(math.radians(a)), 1 - math.cos(math.radians(a))) for a in range(10, 91, 10)]
    corners += [(10, 3)]
    corners += [(9 + math.cos(math.radians(a)), 3 + math.sin(math.radians(a))) for a in range(10, 91, 10)]
    corners += [(0, 4)]
    fine = [corners[0]]
    for (r0, z0), (r1, z1) in zip(corners, corners[1:]):
        n = max(1, int(math.ceil(math.hypot(r1 - r0, z1 - z0) / 0.25)))
        fine += [(r0 + (r1 - r0) * k / n, z0 + (z1 - z0) * k / n) for k in range(1, n + 1)]
    return fine


PROFILE = rounded_profile()


def cylinder_facets():
    """The profile turned about the z axis, wound outwards."""
    def at(p, k):
        r, z = PROFILE[p]
        a = 2 * math.pi * k / SEGMENTS
        return (r * math.cos(a), r * math.sin(a), z)
    facets = []
    for p in range(len(PROFILE) - 1):
        for k in range(SEGMENTS):
            a, b, c, d = at(p, k), at(p, k + 1), at(p + 1, k + 1), at(p + 1, k)
            if PROFILE[p][0] > 0:
                facets.append((a, b, c))
            if PROFILE[p + 1][0] > 0:
                facets.append((a, c, d))
    volume = sum((a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                  a[2] * (b[0] * c[1] - b[1] * c[0])) / 6 for a, b, c in facets)
    return facets if volume > 0 else [(a, c, b) for a, b, c in facets]


def record(tree):
    """The first record of group 3, code 29 (milling preview), or None."""
    for start in range(len(tree) - 12):
        valid, length, group, code = struct.unpack("<HIHH", tree[start:start + 10])
        if valid == 1 and group == 3 and code == 29 and length == 512 and start + length <= len(tree):
            return tree[start:start + length]
    return None


def expected_fields():
    """The 51 bytes from the data offset, built from the format's table."""
    f = lambda v: struct.pack("<f", v)  # noqa: E731
    return (bytes([0, 1, 0]) + f(1.7) + f(1.5) + f(20) + f(10) + f(1.5) + f(0) + f(0.5) + f(4) +
            bytes([0, 0, 1]) + f(0.1) + bytes([1]) + f(0.05) + bytes([0, 1, 1, 0]))


def green_pixels(path):
    """Pixels of the corrected layers' green ($008000)."""
    _, _, rows = read_png(path)
    return sum(1 for row in rows for (r, g, b) in row if 90 < g < 170 and r < 60 and b < 60)


def run(program, work):
    f, start = command_starts(program, work, seconds=600)
    open(f("cylinder.stl"), "wb").write(binary_stl(cylinder_facets()))
    output = start("first", ["open-source " + f("cylinder.stl"), "wait-view", "wait-splash", "answer no",
                             "select Model 1", "insert Milling Preview",
                             "set PBSpinEditHeadRadius 1.7", "set PBSpinEditSliceOffset 2",
                             "set CheckBoxShowSlices 1", "save-form-png " + f("milling-preview-form.png"),
                             "apply", "wait 300", "save-view-png " + f("milling-preview-view.png"),
                             "save-window-png " + f("milling-preview-window.png"), "ok",
                             "save-tree " + f("tree.qvm")])
    check("Unable to perform milling preview" not in output, "the rebuild raised no message")
    keep_shots(f, ["milling-preview-form.png", "milling-preview-view.png", "milling-preview-window.png"])
    green = green_pixels(f("milling-preview-view.png")) if os.path.exists(f("milling-preview-view.png")) else 0
    check(green > 200, "the view shows the corrected layers (%d green pixels)" % green)
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    r = record(open(f("tree.qvm"), "rb").read())
    if check(r is not None, "the tree holds a milling-preview record"):
        got = r[288:288 + 51]
        check(got == expected_fields(), "the record's fields are the table's (%s)" % got.hex())
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Milling Preview 1",
                     "control-state " + f("head.txt") + " PBSpinEditHeadRadius",
                     "control-state " + f("slices.txt") + " CheckBoxShowSlices", "cancel"])
    head = open(f("head.txt")).read().split("\n") if os.path.exists(f("head.txt")) else []
    check(len(head) > 1 and abs(float(head[1]) - 1.7) < 1e-5, "the head radius came back (%s)" % head[:2])
    slices = open(f("slices.txt")).read().split("\n") if os.path.exists(f("slices.txt")) else []
    check(len(slices) > 1 and slices[1] == "1", "Show Slices came back (%s)" % slices[:2])


if __name__ == "__main__":
    sys.exit(main_in_work_folder("wb_milling_preview_e2e_", run))
