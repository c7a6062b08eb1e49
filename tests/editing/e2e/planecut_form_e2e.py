#!/usr/bin/python3
"""End to end: the plane-cut operation form in the real program, driven by
its test-only command script and by real X input (xdotool) on the X server
this test runs under.

A sphere is opened and the form inserted with "Close cut" on; three left
clicks on a circle of the sphere, counter-clockwise as the viewer sees them,
place its balls, and a drag that starts on the first ball pulls it towards
the circle's centre, so the plane turns. The form (every tab) and the window are pictured. OK, then a Save
Model step writes the cut: admesh finds it closed, facets of the sphere gone;
nothing is left on the side the dragged plane faces, and the cap lies in
that plane. The tree is saved; a second start opens it and
rebuilds the Save Model step into the same bytes.

Usage: planecut_form_e2e.py PATH/TO/workbench
"""

import math
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import (admesh_figure, driven_starts, main_in_work_folder, reopened_rebuild_is_byte_equal,  # noqa: E402
                         shown_view_rect)
from editing_features_e2e import stl_points  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, sphere_facets, wait_for, xdotool  # noqa: E402

RADIUS = 20.0
SPHERE = sphere_facets(RADIUS, 48, 96)
TABS = 5
# The balls go on a circle right of the view's centre, clear of the form,
# which opens at the document's top left; counter-clockwise as the viewer
# (on +z) sees them, so the plane's normal faces the viewer. The first ball
# is dragged half way to the circle's centre.
CENTRE, CIRCLE = 10.0, 5.5


def on_sphere(x, y):
    return (x, y, math.sqrt(RADIUS * RADIUS - x * x - y * y))


def ball(k, r=CIRCLE):
    a = 2 * math.pi * k / 3 + 0.3
    return on_sphere(CENTRE + r * math.cos(a), r * math.sin(a))


SPOTS = [ball(0), ball(1), ball(2), ball(0, CIRCLE / 2)]


def sub(a, b):
    return [a[k] - b[k] for k in range(3)]


def unit_normal(a, b, c):
    u, v = sub(b, a), sub(c, a)
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(x * x for x in n))
    return tuple(x / length for x in n) if length > 1e-12 else None


def main():
    return main_in_work_folder("wb_planecut_form_e2e_", run)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(SPHERE))
    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all", "insert afOPlaneCut", "set ChBoxCloseCut 1",
                # The splash stays on top of the view until its time is up,
                # and the form settles the view's size first.
                "wait-splash", "wait 500"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    commands += ["view-rect " + f("view-rect.txt")]
    # A click's rebuild locks the window and drops input that comes
    # meanwhile: the script answers each step once it is free again.
    for k in range(4):
        commands += ["wait-file " + f("step%d" % k), "wait 300", "view-rect " + f("done%d" % k)]
    commands += ["wait 500", "save-window-png " + f("planecut-form-window.png")]
    for tab in range(TABS):
        commands += ["set TC1 %d" % tab, "save-form-png " + f("planecut-form-tab%d.png" % tab)]
    commands += ["set TC1 0", "ok", "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"),
                 "ok", "save-tree " + f("tree.qvm")]

    start = driven_starts(executable, environment, work, f)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return
        spots = [[int(v) for v in open(f("spot%d.txt" % k)).read().split()] for k in range(len(SPOTS))]

        def done(k):
            open(f("step%d" % k), "w").close()
            return wait_for(f("done%d" % k), process)

        for k in range(3):
            xdotool("mousemove", *[str(v) for v in spots[k]])
            time.sleep(0.2)
            xdotool("click", "1")
            time.sleep(0.3)
            if not done(k):
                return
        # The drag; its release rebuilds.
        (x, y), (tx, ty) = spots[0], spots[3]
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.2)
        xdotool("mousedown", "1")
        for step in range(1, 11):
            xdotool("mousemove", str(x + (tx - x) * step // 10), str(y + (ty - y) * step // 10))
            time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(0.3)
        done(3)

    output = start("first", commands, drive)
    check("Unable to" not in output, "no step failed")
    shots = ["planecut-form-window.png"] + ["planecut-form-tab%d.png" % tab for tab in range(TABS)]
    keep_shots(f, shots)
    check(all(os.path.exists(f(name)) for name in shots), "the window and every tab of the form were pictured")

    if not check(os.path.exists(f("out.stl")), "Save Model wrote out.stl"):
        return
    report = subprocess.run(["admesh", f("out.stl")], capture_output=True, encoding="utf-8", errors="replace").stdout
    # The cap's slivers carry the plane's normal, which admesh may find a
    # rounding off its own figure: closed and consistently wound is the check.
    for label in ("Edges fixed", "Facets added", "Backwards edges", "Degenerate facets", "Facets reversed"):
        check(admesh_figure(report, label) == 0, "admesh finds the cut closed: %s 0 (%s)"
              % (label, admesh_figure(report, label)))
    check(admesh_figure(report, "Number of parts") == 1, "admesh: one part")
    # Cut by the plane through the dragged ball and the other two: nothing
    # stays on the side its normal points to, and the cap lies in it.
    plane = unit_normal(SPOTS[3], SPOTS[1], SPOTS[2])
    points = stl_points(f("out.stl"))
    above = max(sum(n * d for n, d in zip(plane, sub(p, SPOTS[3]))) for p in points)
    check(plane[2] > 0 and above < 0.2, "the part the plane faces went (%.3f above the plane)" % above)
    normals = {}
    for i in range(0, len(points), 3):
        n = unit_normal(*points[i:i + 3])
        if n:
            key = tuple(round(x, 3) for x in n)
            normals[key] = normals.get(key, 0) + 1
    cap, size = max(normals.items(), key=lambda item: item[1])
    turn = math.degrees(math.acos(max(-1.0, min(1.0, sum(a * b for a, b in zip(cap, plane))))))
    check(size > 10 and turn < 2.0, "the cap (%d facets) lies in the dragged plane (%.2f degrees)" % (size, turn))
    check(len(points) // 3 - size < len(SPHERE), "facets of the sphere were cut away (%d of %d kept)"
          % (len(points) // 3 - size, len(SPHERE)))
    undragged = unit_normal(SPOTS[0], SPOTS[1], SPOTS[2])
    check(math.degrees(math.acos(sum(a * b for a, b in zip(plane, undragged)))) > 3.0, "the drag turned the plane")
    check(os.path.exists(f("tree.qvm")), "the tree was saved")
    reopened_rebuild_is_byte_equal(f, lambda name, script: start(name, script))


if __name__ == "__main__":
    sys.exit(main())
