#!/usr/bin/python3
"""End to end: the Extend Holes, Hole Close and Close holes forms in the
real program, driven by its test-only command script and by real X input
(xdotool) on the X server this test runs under.

A holed scan of a sphere (radius 10, six holes: one of a single facet, the
largest on the side, three facing the viewer, one below) is opened. Extend
Holes widens the one-facet hole. Hole Close, in "Automatic closing of
multiple holes", gets three left clicks: two on one hole, one on another; its
labels say two holes are chosen, and OK closes them. A Save Model step
writes the result: admesh reads it with two holes fewer than the scan and no
degenerate facet. Close holes, in "Close selected", gets a click on a small
hole, OK, and a second Save Model writes one hole fewer still. Each form is
pictured while open. The tree is saved (the close-holes kind has no file
code: it goes in a record of the program's own, with its click); a second
start opens it and rebuilds both Save Model steps into the same bytes.

Usage: hole_forms_e2e.py PATH/TO/workbench
"""

import math
import os
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import admesh_figure, main_in_work_folder  # noqa: E402
from workbench_e2e import (binary_stl, check, keep_shots, program_copy, run_script, sphere_facets,  # noqa: E402
                           wait_for, xdotool)

RADIUS = 10.0


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def on_sphere(direction):
    return tuple(RADIUS * c for c in unit(direction))


# (name, direction of the centre, radius); radius 0 takes one facet away.
HOLES = [("wide", (0.25, 0.15, 1.0), 3.5), ("second", (0.75, -0.55, 0.4), 2.5), ("small", (0.5, 0.6, 0.6), 0.8),
         ("largest", (-1.0, 0.0, -0.3), 5.0), ("below", (0.0, -1.0, -0.2), 2.0), ("facet", (0.2, -0.3, -0.93), 0)]


def holed_scan():
    facets = sphere_facets(RADIUS, 48, 96)

    def centroid(f):
        return tuple(sum(p[k] for p in f) / 3 for k in range(3))

    def dist(a, b):
        return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))

    for _, direction, radius in HOLES:
        centre = on_sphere(direction)
        if radius > 0:
            facets = [f for f in facets if dist(centroid(f), centre) > radius]
        else:
            nearest = min(range(len(facets)), key=lambda i: dist(centroid(facets[i]), centre))
            facets = facets[:nearest] + facets[nearest + 1:]
    return facets


def stl_facets(path):
    data = open(path, "rb").read()
    count = struct.unpack_from("<I", data, 80)[0]
    return [tuple(struct.unpack_from("<3f", data, 84 + 50 * i + 12 + 12 * k) for k in range(3))
            for i in range(count)]


def open_loops(path):
    """The number of closed chains of sides that one facet only uses."""
    uses = {}
    for f in stl_facets(path):
        for k in range(3):
            side = tuple(sorted((f[k], f[(k + 1) % 3])))
            uses[side] = uses.get(side, 0) + 1
    parent = {}

    def find(p):
        while parent.setdefault(p, p) != p:
            parent[p] = parent[parent[p]]
            p = parent[p]
        return p

    for (a, b), n in uses.items():
        if n == 1:
            parent[find(a)] = find(b)
    return len({find(p) for p in parent})


def admesh_report(path):
    return subprocess.run(["admesh", path], capture_output=True, encoding="utf-8", errors="replace").stdout


def main():
    return main_in_work_folder("wb_hole_forms_e2e_", run)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("scan.stl"), "wb").write(binary_stl(holed_scan()))
    scan_loops = open_loops(f("scan.stl"))
    check(scan_loops == len(HOLES), "the scan has %d holes (%d)" % (len(HOLES), scan_loops))
    wide, second, small = [on_sphere(h[1]) for h in HOLES[:3]]
    point = "view-point %s %.4f %.4f %.4f"
    commands = ["open " + f("scan.stl"), "wait-view", "wait-splash", "zoom-all",
                "insert OExtendHoles", "set ComboBoxThreshold 0", "set EditMinBoundaryFacets 5",
                "set CheckBoxCurvatureCheck 0", "save-form-png " + f("extend-holes-form.png"), "ok",
                "insert OSplineClose", "set ComboBoxType 2", "wait 500",
                point % ((f("wide.txt"),) + wide), point % ((f("second.txt"),) + second),
                "wait-file " + f("clicked-spline"), "wait 500",
                "save-form-png " + f("hole-close-form.png"), "save-window-png " + f("hole-close-window.png"), "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "insert OCloseHoles", "set ComboBoxType 2", "wait 500", point % ((f("small.txt"),) + small),
                "wait-file " + f("clicked-close"), "wait 500",
                "save-form-png " + f("close-holes-form.png"), "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out2.stl"), "ok",
                "save-tree " + f("tree.qvm")]

    def click(at):
        x, y = [int(v) for v in open(at).read().split()]
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.2)
        xdotool("click", "1")
        time.sleep(0.4)

    def drive(process):
        if not check(wait_for(f("second.txt"), process, 240), "the script placed the Hole Close form"):
            return
        time.sleep(0.3)
        for at in ("wide.txt", "wide.txt", "second.txt"):
            click(f(at))
        open(f("clicked-spline"), "w").close()
        if not check(wait_for(f("small.txt"), process, 240), "the script placed the Close holes form"):
            return
        time.sleep(0.3)
        click(f("small.txt"))
        open(f("clicked-close"), "w").close()

    def start(name, script, drive_program=lambda process: None):
        open(f("script.txt"), "w").write("\n".join(["wait-activation"] + script + ["quit", ""]))
        process, output = run_script(executable, environment, work, f, drive_program, 400,
                                     "the %s start ended in time" % name)
        check(process.returncode == 0, "the %s start exited with 0 (got %s)" % (name, process.returncode))
        check("] done, 0 failed" in output, "every command of the %s start ran" % name)
        return output

    output = start("first", commands, drive)
    check("Unable to" not in output, "no step failed")
    shots = ["extend-holes-form.png", "hole-close-form.png", "hole-close-window.png", "close-holes-form.png"]
    keep_shots(f, shots)
    for shot in shots:
        check(os.path.exists(f(shot)), "%s was pictured" % shot)

    if not check(os.path.exists(f("out.stl")) and os.path.exists(f("out2.stl")), "both Save Model steps wrote"):
        return
    closed, connected = open_loops(f("out.stl")), open_loops(f("out2.stl"))
    check(closed == scan_loops - 2, "Hole Close closed the two clicked holes (%d holes left)" % closed)
    check(connected == closed - 1, "Close holes closed the clicked one (%d holes left)" % connected)
    for name in ("out.stl", "out2.stl"):
        report = admesh_report(f(name))
        check(admesh_figure(report, "Degenerate facets") == 0, "admesh: no degenerate facet in %s" % name)
        check(admesh_figure(report, "Number of parts") == 1, "admesh: %s is one part" % name)
        check(admesh_figure(report, "Backwards edges") == 0, "admesh: %s is wound one way" % name)

    # Reopened: the extend-holes and Hole Close records rebuild the same
    # file, and the close-holes record with its click the second one.
    os.rename(f("out.stl"), f("first.stl"))
    os.rename(f("out2.stl"), f("first2.stl"))
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "tree-text " + f("tree.txt"),
                     "edit Save Model 1", "rebuild", "cancel", "edit Save Model 2", "rebuild", "cancel"])
    tree = open(f("tree.txt")).read() if os.path.exists(f("tree.txt")) else ""
    check("Close holes 1" in tree, "the close-holes item is kept by the tree file")
    for name, first in (("out.stl", "first.stl"), ("out2.stl", "first2.stl")):
        if check(os.path.exists(f(name)), "the reopened tree's rebuild wrote " + name):
            check(open(f(name), "rb").read() == open(f(first), "rb").read(),
                  "the reopened tree writes a byte-equal " + name)


if __name__ == "__main__":
    sys.exit(main())
