#!/usr/bin/python3
"""End to end: the transform form in the real program, driven by its
test-only command script and by real X input (xdotool) on the X server this
test runs under.

A box away from the origin is opened and the transform form inserted; a
drag with Ctrl and the left button held, 100 pixels to the right in steps of
10, turns the box by 50 degrees (half a degree per pixel at step size 1)
about the screen axis across the drag. OK, then a Save Model step writes
the moved box: admesh finds the same volume and moved bounds. The form and
the window are pictured after the drag. The tree is saved; a second start
opens it and rebuilds the Save Model step into the same bytes, and a third
opens a copy whose transform record claims version 12, which is not read:
the form keeps its defaults and the box comes out unmoved.

Usage: transform_e2e.py PATH/TO/workbench
"""

import math
import os
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import admesh_figure, driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, xdotool  # noqa: E402

BOX = (10.0, 0.0, 0.0, 30.0, 10.0, 5.0)


def box_facets(x0, y0, z0, x1, y1, z1):
    """Twelve facets wound outwards."""
    def corner(i, j, k):
        return (x1 if i else x0, y1 if j else y0, z1 if k else z0)
    quads = [((0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)), ((0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)),
             ((0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)), ((0, 1, 0), (0, 1, 1), (1, 1, 1), (1, 1, 0)),
             ((0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)), ((1, 0, 0), (1, 1, 0), (1, 1, 1), (1, 0, 1))]
    facets = []
    for quad in quads:
        a, b, c, d = [corner(*q) for q in quad]
        facets += [(a, b, c), (a, c, d)]
    return facets


def stl_corners(path):
    data = open(path, "rb").read()
    count = struct.unpack_from("<I", data, 80)[0]
    return [struct.unpack_from("<3f", data, 84 + 50 * i + 12 + 12 * k) for i in range(count) for k in range(3)]


def admesh_report(path):
    return subprocess.run(["admesh", path], capture_output=True, encoding="utf-8", errors="replace").stdout


def admesh_bounds(report):
    """(min x, max x, min y, max y, min z, max z) of admesh's size lines."""
    values = []
    for axis in "XYZ":
        line = report[report.find("Min %s =" % axis):].split("\n")[0]
        values += [float(w.strip(",")) for w in line.replace("=", " ").split() if w[0] in "-0123456789"]
    return values


def admesh_volume(report):
    line = report[report.find("Volume"):].split("\n")[0]
    return float(line.split(":")[1])


def turn_of(before, after):
    """The angle in degrees of the rotation about the origin that carries
    the corners Before onto After (least squares), and the largest misfit."""
    import numpy as np
    a, b = np.array(before), np.array(after)
    u, _, vt = np.linalg.svd(a.T @ b)
    r = (u @ vt).T
    misfit = float(np.abs(a @ r.T - b).max())
    return math.degrees(math.acos(max(-1.0, min(1.0, (np.trace(r) - 1) / 2)))), misfit


def transform_record_at(data):
    """Offset of the first transform record (group 3, kind code 7)."""
    at = 512
    while at + 12 <= len(data):
        length, group, code = struct.unpack_from("<IHH", data, at + 2)
        if group == 3 and code == 7:
            return at
        if length == 0:
            break
        at += length
    return -1


def main():
    return main_in_work_folder("wb_transform_e2e_", run)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("box.stl"), "wb").write(binary_stl(box_facets(*BOX)))
    commands = ["open " + f("box.stl"), "wait-view", "wait-splash", "zoom-all", "insert OTransform",
                "wait 500", "view-rect " + f("view-rect.txt"),
                # The drag's last move rebuilds; the script goes on once the
                # window is free again.
                "wait-file " + f("dragged"), "wait 500", "view-rect " + f("settled.txt"),
                "save-form-png " + f("transform-form.png"), "save-window-png " + f("transform-window.png"), "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "save-tree " + f("tree.qvm")]

    start = driven_starts(executable, environment, work, f)

    def drive(process):
        rect = shown_view_rect(f, process)
        if rect is None:
            return
        left, top, width, height = rect
        # Low in the view, clear of the form, which opens at the
        # document's top left.
        x, y = left + width // 2, top + height * 7 // 8
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.2)
        xdotool("keydown", "ctrl")
        xdotool("mousedown", "1")
        time.sleep(0.2)
        for step in range(1, 11):
            xdotool("mousemove", str(x + 10 * step), str(y))
            time.sleep(0.15)
        xdotool("mouseup", "1")
        xdotool("keyup", "ctrl")
        time.sleep(0.3)
        open(f("dragged"), "w").close()

    output = start("first", commands, drive)
    check("Unable to" not in output, "no step failed")
    keep_shots(f, ["transform-form.png", "transform-window.png"])
    check(os.path.exists(f("transform-form.png")), "the form was pictured after the drag")

    if not check(os.path.exists(f("out.stl")), "Save Model wrote out.stl"):
        return
    before, after = stl_corners(f("box.stl")), stl_corners(f("out.stl"))
    check(len(before) == len(after), "the same facets")
    angle, misfit = turn_of(before, after)
    check(abs(angle - 50.0) < 2.0, "the Ctrl drag of 100 pixels turned the box by 50 degrees (%.2f)" % angle)
    check(misfit < 1e-3, "a pure turn about the origin (misfit %.2g)" % misfit)
    report_in, report_out = admesh_report(f("box.stl")), admesh_report(f("out.stl"))
    check(abs(admesh_volume(report_out) - admesh_volume(report_in)) < 1e-3 * admesh_volume(report_in),
          "admesh: the same volume (%.3f, %.3f)" % (admesh_volume(report_in), admesh_volume(report_out)))
    check(admesh_figure(report_out, "Number of parts") == 1, "admesh: one part")
    moved = max(abs(a - b) for a, b in zip(admesh_bounds(report_in), admesh_bounds(report_out)))
    check(moved > 1.0, "admesh: the bounds moved (by up to %.2f)" % moved)

    # Reopened and rebuilt: the same file.
    os.rename(f("out.stl"), f("first.stl"))
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild",
                     "cancel"])
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote out.stl"):
        check(open(f("out.stl"), "rb").read() == open(f("first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal STL")
        os.rename(f("out.stl"), f("second.stl"))

    # A transform record of version 12 is not read: the form keeps its
    # defaults ("Free", the identity).
    data = bytearray(open(f("tree.qvm"), "rb").read())
    at = transform_record_at(data)
    if check(at > 0, "the tree holds a transform record"):
        struct.pack_into("<H", data, at + 10, 12)
        open(f("tree12.qvm"), "wb").write(bytes(data))
        start("third", ["open-tree " + f("tree12.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild",
                        "cancel"])
        if check(os.path.exists(f("out.stl")), "the version-12 tree's rebuild wrote out.stl"):
            unmoved = stl_corners(f("out.stl"))
            check(max(abs(a - b) for p, q in zip(before, unmoved) for a, b in zip(p, q)) < 1e-5,
                  "the version-12 transform keeps its defaults: the box is unmoved")


if __name__ == "__main__":
    sys.exit(main())
