#!/usr/bin/python3
"""End to end: the Spline Cut operation form in the real program, driven by
its test-only command script and by real X input (xdotool) on the X server
this test runs under.

A sphere is opened and the form inserted; five left clicks on a circle of
the sphere place its balls, and a click on the first ball, after the mouse
came to rest over it, closes them into the cut curve. The window (its balls,
then the marked region, by their colours) and the form are pictured. OK, then a Save Model step writes the cut: admesh finds
one part with a hole, fewer facets than the sphere's, and either the
cap inside the circle or everything outside it is gone. The tree is saved;
a second start opens it and rebuilds the Save Model step into the same
bytes.

Usage: spline_cut_form_e2e.py PATH/TO/workbench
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
from workbench_e2e import binary_stl, check, keep_shots, near, program_copy, read_png, sphere_facets, wait_for  # noqa: E402
from workbench_e2e import xdotool  # noqa: E402

RADIUS = 20.0
SPHERE = sphere_facets(RADIUS, 48, 96)
BALLS = 5
# The balls go on a circle right of the view's centre, clear of the form,
# which opens at the document's top left.
CENTRE, CIRCLE = 10.0, 6.0


def on_sphere(x, y):
    return (x, y, math.sqrt(RADIUS * RADIUS - x * x - y * y))


def ball(k):
    a = 2 * math.pi * k / BALLS + 0.3
    return on_sphere(CENTRE + CIRCLE * math.cos(a), CIRCLE * math.sin(a))


SPOTS = [ball(k) for k in range(BALLS)]


def angle_from_axis(p, axis):
    length = math.sqrt(sum(x * x for x in p))
    return math.degrees(math.acos(max(-1.0, min(1.0, sum(a * b for a, b in zip(p, axis)) / length))))


def count_near(path, colour):
    width, height, rows = read_png(path)
    return sum(1 for row in rows for p in row if near(p, colour, 40))


def main():
    return main_in_work_folder("wb_spline_cut_form_e2e_", run)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(SPHERE))
    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all", "insert afOSplineCut", "wait-splash", "wait 500"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    commands += ["view-rect " + f("view-rect.txt")]
    # The script answers each click once the window is free again.
    for k in range(BALLS + 1):
        commands += ["wait-file " + f("step%d" % k), "wait 300"]
        # The balls before the loop closes.
        if k == BALLS - 1:
            commands += ["save-window-png " + f("spline-cut-balls.png")]
        commands += ["view-rect " + f("done%d" % k)]
    commands += ["wait 500", "save-window-png " + f("spline-cut-window.png"),
                 "save-form-png " + f("spline-cut-form.png")]
    commands += ["ok", "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                 "save-tree " + f("tree.qvm")]

    start = driven_starts(executable, environment, work, f)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return
        spots = [[int(v) for v in open(f("spot%d.txt" % k)).read().split()] for k in range(BALLS)]

        def done(k):
            open(f("step%d" % k), "w").close()
            return wait_for(f("done%d" % k), process)

        for k in range(BALLS + 1):
            x, y = spots[k % BALLS]
            # Moving onto the first ball again lights it up; the click then
            # closes the loop.
            xdotool("mousemove", str(x - 3), str(y))
            time.sleep(0.2)
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.3)
            xdotool("click", "1")
            time.sleep(0.3)
            if not done(k):
                return

    output = start("first", commands, drive)
    check("Unable to" not in output, "no step failed")
    shots = ["spline-cut-balls.png", "spline-cut-window.png", "spline-cut-form.png"]
    keep_shots(f, shots)
    if not check(all(os.path.exists(f(name)) for name in shots), "the window and the form were pictured"):
        return
    # The first ball teal, the others blue; once closed, the marked region
    # in the selection's blue.
    teal = count_near(f("spline-cut-balls.png"), (0, 128, 128))
    check(teal > 20, "the first ball is drawn teal (%d pixels)" % teal)
    marked = count_near(f("spline-cut-window.png"), (0, 0, 255))
    check(marked > 2000, "the marked region is drawn (%d pixels)" % marked)

    if not check(os.path.exists(f("out.stl")), "Save Model wrote out.stl"):
        return
    report = subprocess.run(["admesh", f("out.stl")], capture_output=True, encoding="utf-8", errors="replace").stdout
    check(admesh_figure(report, "Number of parts") == 1, "admesh: one part")
    # admesh closes the hole the cut left with facets of its own.
    check(admesh_figure(report, "Facets added") > 0, "admesh: the cut left a hole (%d facets added to close it)"
          % admesh_figure(report, "Facets added"))
    check(admesh_figure(report, "Backwards edges") == 0, "admesh: no backwards edges")
    points = stl_points(f("out.stl"))
    check(0 < len(points) // 3 < len(SPHERE), "facets were cut away (%d of %d kept)"
          % (len(points) // 3, len(SPHERE)))
    axis = [c / RADIUS for c in on_sphere(CENTRE, 0.0)]
    rim = angle_from_axis(SPOTS[0], axis)
    angles = [angle_from_axis(p, axis) for p in points]
    inside_gone = min(angles) > 0.7 * rim
    outside_gone = max(angles) < 1.3 * rim
    check(inside_gone != outside_gone, "one side of the curve went (angles %.1f to %.1f, rim %.1f)"
          % (min(angles), max(angles), rim))
    check(os.path.exists(f("tree.qvm")), "the tree was saved")
    reopened_rebuild_is_byte_equal(f, lambda name, script: start(name, script))


if __name__ == "__main__":
    sys.exit(main())
