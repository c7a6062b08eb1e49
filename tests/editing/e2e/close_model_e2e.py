#!/usr/bin/python3
"""End to end: the plane-cut-and-offset feature and the close-model-by-plane-
cut form in the real program, driven by its test-only command script on the
X server this test runs under.

An open cup (a scanned impression's shape: closed tip, open rim) is opened;
the plane-cut-and-offset feature is inserted (its editor shows the cut
preview; OK runs the cut and the offset), then the close form, linked to the
feature, closes the offset model with a flat cap, and a Save Model step
writes it: admesh finds it closed and consistently wound. The tree is saved,
and a second start that opens it and rebuilds writes a byte-equal STL. Both
windows are pictured while open.

Usage: close_model_e2e.py PATH/TO/workbench
"""

import math
import os
import shutil
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import admesh_figure, command_starts, main_in_work_folder, reopened_rebuild_is_byte_equal  # noqa: E402,E501
from workbench_e2e import binary_stl, check  # noqa: E402


def cup_facets(radius=5.0, height=10.0, rings=11, segments=48):
    """Wound outwards; the rim at z = height is open."""
    ring = [[(radius * math.cos(2 * math.pi * j / segments), radius * math.sin(2 * math.pi * j / segments),
              height * i / (rings - 1)) for j in range(segments)] for i in range(rings)]
    facets = []
    for i in range(rings - 1):
        for j in range(segments):
            a, b = ring[i][j], ring[i][(j + 1) % segments]
            c, d = ring[i + 1][(j + 1) % segments], ring[i + 1][j]
            facets += [(a, b, c), (a, c, d)]
    pole = (0.0, 0.0, 0.0)
    for j in range(segments):
        facets.append((pole, ring[0][(j + 1) % segments], ring[0][j]))
    return facets


def stl_corners(path):
    data = open(path, "rb").read()
    count = struct.unpack_from("<I", data, 80)[0]
    return [struct.unpack_from("<3f", data, 84 + 50 * i + 12 + 12 * k) for i in range(count) for k in range(3)]


def main():
    return main_in_work_folder("wb_close_model_e2e_", run)


def run(program, work):
    f, start = command_starts(program, work, seconds=600)
    open(f("cup.stl"), "wb").write(binary_stl(cup_facets()))

    commands = ["open " + f("cup.stl"), "wait-view",
                "insert OPlaneCutAndOffset", "save-form-png " + f("editor.png"), "ok",
                "insert OCloseModelByPlaneCut", "link Plane Cut and Offset 1", "set EditOffset 0",
                "save-form-png " + f("close.png"), "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "save-tree " + f("tree.qvm")]
    output = start("first", commands)
    shots = os.environ.get("WB_SCREENSHOT_DIR")
    for name in ("editor", "close"):
        picture = f(name + ".png")
        check(os.path.exists(picture), "the %s window was pictured" % name)
        if shots and os.path.exists(picture):
            shutil.copy(picture, os.path.join(shots, "e2e-%s.png" % name))
    check("Unable to" not in output, "no step failed")

    if check(os.path.exists(f("out.stl")), "out.stl was written") and shutil.which("admesh"):
        report = subprocess.run(["admesh", f("out.stl")], capture_output=True, encoding="utf-8", errors="replace").stdout
        for label in ("Edges fixed", "Facets added", "Backwards edges", "Degenerate facets"):
            check(admesh_figure(report, label) == 0, "admesh: %s 0" % label)
        check(admesh_figure(report, "Number of parts") == 1, "admesh: one part")
    if os.path.exists(f("out.stl")):
        corners = stl_corners(f("out.stl"))
        # Cut 0.5 inside the rim, capped 0.1 further in; the wall offset by
        # the shell offset of 0.1.
        check(abs(max(p[2] for p in corners) - 9.4) < 0.15, "the cap lies just inside the cut")
        wall = [abs(math.hypot(p[0], p[1]) - 5.0) for p in corners if 2 < p[2] < 8]
        check(bool(wall) and all(abs(d - 0.1) < 0.03 for d in wall), "the wall is offset by 0.1")

    reopened_rebuild_is_byte_equal(f, start)


if __name__ == "__main__":
    sys.exit(main())
