#!/usr/bin/python3
"""End to end: the shell feature in the real program, driven by its
test-only command script and by real X input (xdotool) on the X server this
test runs under.

An ellipsoid is opened and the shell feature inserted: the editor shows the
model in the colours of the extra thickness with the colour scale beside
it. A left drag across the model paints a stroke, which shows in colour
along the drag; Undo takes it back; a second stroke is painted and OK
builds the wall. A Save Model step writes it: admesh finds two closed
parts. The tree is saved; a second start opens it and rebuilds: the same
strokes give the same file byte for byte. The editor is pictured with its
colour scale.

Usage: shell_e2e.py PATH/TO/workbench
"""

import math
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from workbench_e2e import (binary_stl, check, keep_shots, read_png, read_rect, run_in_work, sphere_facets,  # noqa: E402
                           wait_for, xdotool)
from editing_features_e2e import admesh, start  # noqa: E402

AXES = (12.0, 8.0, 7.0)
# The stroke runs along the long axis; the pick rays through these centre
# points meet the surface that faces the camera.
STROKE = [(-6.0 + 1.5 * i, 0.0, 0.0) for i in range(9)]
AWAY = (0.0, 6.0, 0.0)


def ellipsoid_facets():
    return [tuple((p[0] * AXES[0] / 10, p[1] * AXES[1] / 10, p[2] * AXES[2] / 10) for p in tri)
            for tri in sphere_facets(10.0, 48, 96)]


def read_point(path):
    return [int(v) for v in open(path).read().split()]


def drag(points):
    xdotool("mousemove", str(points[0][0]), str(points[0][1]))
    time.sleep(0.2)
    xdotool("mousedown", "1")
    for x, y in points[1:]:
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.08)
    time.sleep(0.2)
    xdotool("mouseup", "1")


def pixel(picture, rect, point):
    _, _, rows = picture
    return rows[point[1] - rect[1]][point[0] - rect[0]]


def distance(a, b):
    return sum(abs(x - y) for x, y in zip(a, b))


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_shell_e2e_", lambda work: run(program, work))


def run(program, work):
    from workbench_e2e import program_copy
    executable, environment, f = program_copy(program, work)
    open(f("ellipsoid.stl"), "wb").write(binary_stl(ellipsoid_facets()))
    points = ["view-point %s %g %g %g" % ((f("p%d.txt" % i),) + p) for i, p in enumerate(STROKE)]
    commands = (["open " + f("ellipsoid.stl"), "wait-view", "zoom-all", "wait 300",
                 "save-view-png " + f("loaded.png"),
                 "insert OShellFeature", "wait-splash", "wait 500",
                 "view-rect " + f("view.txt"),
                 "view-point %s %g %g %g" % ((f("away.txt"),) + AWAY)] + points +
                ["save-view-png " + f("before.png"),
                 "wait-file " + f("painted"), "wait 500",
                 "save-view-png " + f("painted.png"),
                 "save-window-png " + f("editor-window.png"), "save-form-png " + f("editor-form.png"),
                 "click BtnUndo", "wait 300",
                 "save-view-png " + f("undone.png"),
                 "view-point %s %g %g %g" % ((f("again.txt"),) + STROKE[-1]),
                 "wait-file " + f("repainted"), "wait 500",
                 "ok", "wait 500",
                 "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                 "save-tree " + f("shell.qvm")])

    def drive(process):
        if not check(wait_for(f("p%d.txt" % (len(STROKE) - 1)), process), "the script gave the stroke's points"):
            return
        time.sleep(0.8)
        drag([read_point(f("p%d.txt" % i)) for i in range(len(STROKE))])
        open(f("painted"), "w").close()
        if not check(wait_for(f("again.txt"), process), "the script reached the second stroke"):
            return
        time.sleep(0.5)
        drag([read_point(f("p%d.txt" % i)) for i in range(2, 7)])
        open(f("repainted"), "w").close()

    start(executable, environment, work, f, commands, drive)
    keep_shots(f, ["before.png", "painted.png", "editor-window.png", "editor-form.png", "undone.png"])

    if check(all(os.path.exists(f(n)) for n in ("before.png", "painted.png", "undone.png", "view.txt")),
             "the views were pictured"):
        rect = read_rect(f("view.txt"))
        before, painted, undone = read_png(f("before.png")), read_png(f("painted.png")), read_png(f("undone.png"))
        centre, away = read_point(f("p4.txt")), read_point(f("away.txt"))
        check(distance(pixel(painted, rect, centre), pixel(painted, rect, away)) > 60,
              "the stroke shows in colour against the rest (%s against %s)" %
              (pixel(painted, rect, centre), pixel(painted, rect, away)))
        check(distance(pixel(painted, rect, centre), pixel(before, rect, centre)) > 60,
              "painting changed the colour under the stroke")
        check(distance(pixel(undone, rect, centre), pixel(before, rect, centre)) < 30,
              "Undo took the stroke back")
        loaded = read_png(f("loaded.png"))
        width = rect[2]
        changed = sum(1 for y in range(rect[3]) for x in range(width - 60, width)
                      if distance(before[2][y][x], loaded[2][y][x]) > 60)
        check(changed > 500, "the colour scale shows at the view's right (%d pixels)" % changed)
    if not check(os.path.exists(f("out.stl")), "Save Model wrote the shell"):
        return
    if shutil.which("admesh"):
        _, figure = admesh(f("out.stl"))
        for label in ("Edges fixed", "Facets added", "Backwards edges"):
            check(figure(label) == 0, "admesh finds it closed: %s 0 (%s)" % (label, figure(label)))
        check(figure("Number of parts", False) == 2, "admesh finds inner and outer surface")

    os.rename(f("out.stl"), f("out-first.stl"))
    start(executable, environment, work, f,
          ["open-tree " + f("shell.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild", "cancel"])
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote the shell"):
        check(open(f("out.stl"), "rb").read() == open(f("out-first.stl"), "rb").read(),
              "the reopened tree keeps the strokes: a byte-equal file")


if __name__ == "__main__":
    sys.exit(main())
