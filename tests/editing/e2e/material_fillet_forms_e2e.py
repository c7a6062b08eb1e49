#!/usr/bin/python3
"""End to end: the add/remove-material and fillet operation forms in the
real program, driven by its command script and by real X input (xdotool).

A capped cylinder along x is opened. Two left drags along its top raise
material there; OK. The fillet form follows: three clicks round the wall
at one x give the cut plane; OK. A Save Model step writes the result:
admesh finds one closed part, the wall under the strokes stands higher than
the cylinder's radius, and the far end is cut off near the picked plane
with a rounded edge. Both forms and the window are pictured. The tree is saved; a second start opens
it and rebuilds the Save Model step into the same bytes, so that the strokes
and the three points replay as they were made.

Usage: material_fillet_forms_e2e.py PATH/TO/workbench
"""

import math
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import admesh_figure, driven_starts, main_in_work_folder, reopened_rebuild_is_byte_equal  # noqa: E402
from editing_e2e import shown_view_rect  # noqa: E402
from editing_features_e2e import stl_points  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, wait_for, xdotool  # noqa: E402

RADIUS = 5.0
HALF_LENGTH = 10.0
SEGMENTS = 64
# Between two rings of the mesh (every 0.5 mm): a pick exactly on a ring's
# shared sides can slip between its facets.
CUT_X = 8.2
# The drags run along the top, right of the view's centre and so clear of
# the form, which opens over the document's top left; each ends well short
# of the cut.
DRAGS = [((0.0, 0.3), (2.0, 0.3)), ((0.0, -2.0), (2.0, -2.0))]
# Off the mesh's lines of vertices (every 5.625 degrees), where a ray down a
# shared side can slip between two facets.
PICK_DEGREES = [47.0, 92.0, 137.0]


def cylinder_facets():
    """A cylinder of radius 5 along x from -10 to 10 in 0.5 mm bands, capped,
    facing outwards."""
    rings = int(2 * HALF_LENGTH / 0.5) + 1

    def point(i, j):
        a = 2 * math.pi * (j % SEGMENTS) / SEGMENTS
        return (-HALF_LENGTH + 0.5 * i, RADIUS * math.cos(a), RADIUS * math.sin(a))

    facets = []
    for i in range(rings - 1):
        for j in range(SEGMENTS):
            a, b, c, d = point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)
            facets += [(a, d, b), (b, d, c)]
    for i, end in ((0, (-HALF_LENGTH, 0.0, 0.0)), (rings - 1, (HALF_LENGTH, 0.0, 0.0))):
        for j in range(SEGMENTS):
            p, q = point(i, j), point(i, j + 1)
            facets.append((end, q, p) if i == 0 else (end, p, q))
    return facets


def on_top(x, y):
    return (x, y, math.sqrt(RADIUS * RADIUS - y * y))


def pick(degrees):
    a = math.radians(degrees)
    return (CUT_X, RADIUS * math.cos(a), RADIUS * math.sin(a))


def main():
    return main_in_work_folder("wb_material_fillet_forms_e2e_", run)


def screen(f, name):
    return [int(v) for v in open(f(name)).read().split()[:2]]


def run(program, work):
    executable, environment, f = program_copy(program, work)
    cylinder = cylinder_facets()
    open(f("cylinder.stl"), "wb").write(binary_stl(cylinder))
    steps = 20
    commands = ["open " + f("cylinder.stl"), "wait-view", "zoom-all", "insert afOAddMaterial", "wait-splash",
                "wait 500"]
    for k, (start, end) in enumerate(DRAGS):
        commands += ["view-point %s %r %r %r" % ((f("drag%d-from.txt" % k),) + on_top(*start)),
                     "view-point %s %r %r %r" % ((f("drag%d-to.txt" % k),) + on_top(*end))]
    commands += ["view-rect " + f("view-rect.txt")]
    for k in range(len(DRAGS)):
        commands += ["wait-file " + f("dragged%d" % k), "wait 300", "view-rect " + f("drag-done%d" % k)]
    commands += ["wait 300", "save-window-png " + f("material-window.png"),
                 "save-form-png " + f("material-form.png"), "ok",
                 "insert afOFillet", "wait-splash", "wait 500"]
    commands += ["view-point %s %r %r %r" % ((f("pick%d.txt" % k),) + pick(d)) for k, d in enumerate(PICK_DEGREES)]
    commands += ["view-rect " + f("fillet-ready.txt")]
    for k in range(len(PICK_DEGREES)):
        commands += ["wait-file " + f("picked%d" % k), "wait 300", "view-rect " + f("pick-done%d" % k)]
    commands += ["wait 300", "save-window-png " + f("fillet-window.png"), "save-form-png " + f("fillet-form.png"),
                 "ok", "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                 "save-tree " + f("tree.qvm")]

    start = driven_starts(executable, environment, work, f)

    def step(name, process):
        open(f(name), "w").close()
        return wait_for(f(name.replace("dragged", "drag-done").replace("picked", "pick-done")), process)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return
        for k in range(len(DRAGS)):
            x0, y0 = screen(f, "drag%d-from.txt" % k)
            x1, y1 = screen(f, "drag%d-to.txt" % k)
            xdotool("mousemove", str(x0), str(y0))
            time.sleep(0.3)
            xdotool("mousedown", "1")
            for s in range(1, steps + 1):
                time.sleep(0.05)
                xdotool("mousemove", str(x0 + (x1 - x0) * s // steps), str(y0 + (y1 - y0) * s // steps))
            time.sleep(0.2)
            xdotool("mouseup", "1")
            time.sleep(0.3)
            if not step("dragged%d" % k, process):
                return
        if not check(wait_for(f("fillet-ready.txt"), process), "the fillet form opened"):
            return
        time.sleep(0.5)
        for k in range(len(PICK_DEGREES)):
            x, y = screen(f, "pick%d.txt" % k)
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.3)
            xdotool("click", "1")
            time.sleep(0.3)
            if not step("picked%d" % k, process):
                return

    output = start("first", commands, drive)
    check("Unable to" not in output, "no step failed")
    shots = ["material-window.png", "material-form.png", "fillet-window.png", "fillet-form.png"]
    keep_shots(f, shots)
    check(all(os.path.exists(f(name)) for name in shots), "both forms and the window were pictured")
    if not check(os.path.exists(f("out.stl")), "Save Model wrote out.stl"):
        return
    report = subprocess.run(["admesh", f("out.stl")], capture_output=True, encoding="utf-8", errors="replace").stdout
    check(admesh_figure(report, "Number of parts") == 1, "admesh: one part")
    for label in ("Facets added", "Backwards edges", "Edges fixed"):
        check(admesh_figure(report, label) == 0, "admesh: %s 0 (got %d)" % (label, admesh_figure(report, label)))
    points = stl_points(f("out.stl"))
    raised = max((math.hypot(p[1], p[2]) for p in points if -0.5 < p[0] < 2.5), default=0.0)
    check(raised > RADIUS + 0.05, "the drags raised the wall (to radius %.3f)" % raised)
    untouched = max((math.hypot(p[1], p[2]) for p in points if p[0] < -9.0), default=0.0)
    check(untouched < RADIUS + 0.01, "the far left stays as it was (radius %.3f)" % untouched)
    right = max(p[0] for p in points)
    check(abs(right - CUT_X) < 0.3, "the fillet cut the right end off at the picked plane (x up to %.2f)" % right)
    # Rounded, not a flat cap on a sharp rim: with the form's sizes (plateau
    # 1, wall 0.6) the end's rim lies some 0.4 mm inside the wall.
    end_ring = max((math.hypot(p[1], p[2]) for p in points if p[0] > right - 0.05), default=RADIUS)
    check(end_ring < RADIUS - 0.25, "the cut edge is rounded (end rim radius %.2f)" % end_ring)
    check(os.path.exists(f("tree.qvm")), "the tree was saved")
    reopened_rebuild_is_byte_equal(f, lambda name, script: start(name, script))


if __name__ == "__main__":
    sys.exit(main())
