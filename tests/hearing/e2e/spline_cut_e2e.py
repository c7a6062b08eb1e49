#!/usr/bin/python3
"""End to end: the spline cut and extrude to plane in the real program,
driven by its test-only command script and by real X input (xdotool) on the
X server this test runs under.

A sphere is opened and "Spline cut and extrude" picked from the Insert menu;
eight real clicks on the sphere enter the cut curve and a click on its first
point closes it. The extrude length is set to 3 and Apply rebuilds; the
window and the form are pictured, OK accepts, the result is saved as STL and
the tree saved. A second start opens the tree and rebuilds it: the result
saved again is the same file byte for byte.

Usage: spline_cut_e2e.py PATH/TO/workbench
"""

import math
import os
import struct
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, sphere_facets  # noqa: E402
from workbench_e2e import wait_for, xdotool  # noqa: E402

# Large enough that the prism, reaching 30 to both sides of the curve's
# plane, leaves the sphere's far side alone.
RADIUS = 40.0
# The curve goes on a circle right of the view's centre, clear of the form,
# which opens at the document's top left.
CENTRE, RING = 18.0, 8.0
COUNT = 8


def on_sphere(x, y):
    return (x, y, math.sqrt(RADIUS * RADIUS - x * x - y * y))


SPOTS = [on_sphere(CENTRE + RING * math.cos(2 * math.pi * (k + 0.3) / COUNT),
                   RING * math.sin(2 * math.pi * (k + 0.3) / COUNT)) for k in range(COUNT)]


def model_nodes(path):
    """The captions of the tree's model nodes, in tree order."""
    return [line.split("\t")[0] for line in open(path).read().splitlines() if "\t" in line]


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(sphere_facets(RADIUS, 48, 96)))
    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all", "menu-insert afOSplineCutAndExtrudeToPlane",
                "wait-splash", "wait 500"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    commands += ["view-rect " + f("view-rect.txt")]
    # The script answers each click once the window is free again: the
    # points and the closing click.
    for k in range(COUNT + 1):
        commands += ["wait-file " + f("step%d" % k), "wait 300", "view-rect " + f("done%d" % k)]
    commands += ["set editExtrudeSize 3", "apply", "wait 500", "save-window-png " + f("spline-cut-window.png"),
                 "save-form-png " + f("spline-cut-form.png"), "ok", "tree-models " + f("models.txt"),
                 "tree-model-save " + f("first.stl") + " Model 2", "tree-text " + f("items.txt"),
                 "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return False
        spots = [[int(v) for v in open(f("spot%d.txt" % k)).read().split()] for k in range(COUNT)]
        for k in range(COUNT + 1):
            x, y = spots[k % COUNT]
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.3)
            xdotool("click", "1")
            time.sleep(0.3)
            open(f("step%d" % k), "w").close()
            if not wait_for(f("done%d" % k), process):
                return False
        return True

    start("first", commands, drive)
    keep_shots(f, ["spline-cut-window.png", "spline-cut-form.png"])
    if not check(os.path.exists(f("first.stl")), "the result was saved (%s)" %
                 (model_nodes(f("models.txt")) if os.path.exists(f("models.txt")) else "no tree")):
        return
    first = open(f("first.stl"), "rb").read()
    sphere = open(f("sphere.stl"), "rb").read()
    check(first != sphere and len(first) > 84, "the sphere was cut")
    count = struct.unpack_from("<I", first, 80)[0]
    corners = [struct.unpack_from("<3f", first, 84 + 50 * k + 12 + 12 * c) for k in range(count) for c in range(3)]
    # The cap inside the curve and its wall: nothing of the sphere's far side.
    inside = all(abs(p[0] - CENTRE) < RING + 4 and abs(p[1]) < RING + 4 and p[2] > 20 for p in corners)
    check(inside and len(corners) > 0,
          "the result is the cap inside the curve with its wall (%d facets)" % count)
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "select Model 1", "rebuild",
                     "wait 300", "tree-model-save " + f("second.stl") + " Model 2"])
    if not check(os.path.exists(f("second.stl")), "the reopened result was saved"):
        return
    check(open(f("second.stl"), "rb").read() == first, "the reopened tree's rebuild gives the same STL")


def main():
    return main_in_work_folder("wb_spline_cut_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
