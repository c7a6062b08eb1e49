#!/usr/bin/python3
"""End to end: the spline edit feature in the real program, driven by its
test-only command script and by real X input (xdotool) on the X server this
test runs under.

A sphere is opened and "Spline Edit" picked from the Insert menu; Add starts
a curve, four real clicks on the sphere enter its points and a click on the
first point closes it; one point is dragged with the left button held, and
a right click on another offers "Remove" alone. The window and the form are
pictured, OK accepts and the tree is saved. A second
start opens the tree, opens the feature's editor and rebuilds it: the curve
comes back closed, with the same control points.

Usage: spline_edit_e2e.py PATH/TO/workbench
"""

import math
import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, near, program_copy, read_png, sphere_facets  # noqa: E402
from workbench_e2e import wait_for, xdotool  # noqa: E402

RADIUS = 20.0
# The points go on a square right of the view's centre, clear of the form,
# which opens at the document's top left.
CENTRE, HALF = 10.0, 5.0
DRAGGED = 1
DRAG_PIXELS = (24, 18)
MENU_POINT = 2


def on_sphere(x, y):
    return (x, y, math.sqrt(RADIUS * RADIUS - x * x - y * y))


SPOTS = [on_sphere(CENTRE + dx, dy) for dx, dy in ((-HALF, -HALF), (HALF, -HALF), (HALF, HALF), (-HALF, HALF))]


def read_curves(path):
    """[(name, closed, [(x, y, z), ...]), ...] of an output-splines file."""
    curves = []
    lines = open(path).read().splitlines()
    at = 0
    while at < len(lines):
        name, closed, count = lines[at].split("\t")
        points = [tuple(float(v) for v in line.split()) for line in lines[at + 1:at + 1 + int(count)]]
        curves.append((name, closed == "1", points))
        at += 1 + int(count)
    return curves


def count_near(path, colour, tolerance=40):
    width, height, rows = read_png(path)
    return sum(1 for row in rows for p in row if near(p, colour, tolerance))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(sphere_facets(RADIUS, 48, 96)))
    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all", "menu-insert afOSplineEditFeature",
                "wait-splash", "wait 500", "click TntButtonAdd", "wait 200"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    commands += ["view-rect " + f("view-rect.txt")]
    # The script answers each click once the window is free again: four
    # points, the closing click and the drag.
    for k in range(len(SPOTS) + 2):
        commands += ["wait-file " + f("step%d" % k), "wait 300", "view-rect " + f("done%d" % k)]
    # A right click on a point in front of the sphere offers "Remove" alone.
    commands += ["watch-popup " + f("popup.txt"), "view-rect " + f("menu-ready.txt"), "wait-file " + f("popup.txt")]
    commands += ["wait 500", "output-splines " + f("before.txt"), "save-window-png " + f("spline-edit-window.png"),
                 "save-form-png " + f("spline-edit-form.png"), "control-state " + f("rows.txt") + " TntListBox1",
                 "ok", "tree-text " + f("tree.txt"), "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return False
        spots = [[int(v) for v in open(f("spot%d.txt" % k)).read().split()] for k in range(len(SPOTS))]

        def done(k):
            open(f("step%d" % k), "w").close()
            return wait_for(f("done%d" % k), process)

        for k in range(len(SPOTS) + 1):
            x, y = spots[k % len(SPOTS)]
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.3)
            xdotool("click", "1")
            time.sleep(0.3)
            if not done(k):
                return False
        # The drag: pressed on the point, moved in steps, released.
        x, y = spots[DRAGGED]
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        time.sleep(0.2)
        for step in range(1, 7):
            xdotool("mousemove", str(x + DRAG_PIXELS[0] * step // 6), str(y + DRAG_PIXELS[1] * step // 6))
            time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(0.3)
        if not done(len(SPOTS) + 1) or not wait_for(f("menu-ready.txt"), process):
            return False
        x, y = spots[MENU_POINT]
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "3")
        return wait_for(f("popup.txt"), process)

    start("first", commands, drive)
    shots = ["spline-edit-window.png", "spline-edit-form.png"]
    keep_shots(f, shots)
    if not check(os.path.exists(f("before.txt")), "the curves were read back"):
        return
    before = read_curves(f("before.txt"))
    if not check(len(before) == 1, "one curve was drawn (%d)" % len(before)):
        return
    name, closed, points = before[0]
    check(name == "Unknown1", "Add named it Unknown1 (%s)" % name)
    check(closed, "the click on the first point closed it")
    if not check(len(points) == len(SPOTS), "four control points (%d)" % len(points)):
        return
    for k, (p, spot) in enumerate(zip(points, SPOTS)):
        off = math.dist(p, spot)
        if k == DRAGGED:
            check(off > 1.0, "the dragged point moved (%.2f)" % off)
        else:
            check(off < 0.6, "point %d lies where it was clicked (%.2f off)" % (k, off))
        check(abs(math.dist(p, (0, 0, 0)) - RADIUS) < 0.2, "point %d lies on the sphere" % k)
    check(" 4  Unknown1" in open(f("rows.txt")).read().splitlines(), "the list shows the curve's row")
    items = open(f("popup.txt")).read().splitlines() if os.path.exists(f("popup.txt")) else []
    check(items == ["Add\t0", "Remove\t1"], "the right click on a point enables Remove alone (%s)" % items)
    # The curve's tube in its green and its control points' balls in blue.
    check(count_near(f("spline-edit-window.png"), (0, 128, 0), 60) > 200, "the curve is drawn")
    check(count_near(f("spline-edit-window.png"), (0, 0, 255), 60) > 100, "its control points are drawn")

    captions = [line.split("\t")[1] for line in open(f("tree.txt")).read().splitlines() if "\t" in line]
    caption = next((c for c in captions if c.startswith("Spline Edit")), None)
    if not check(caption is not None, "the tree holds the feature (%s)" % captions):
        return
    # The source first, so that the feature has a surface under its curve.
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "select sphere 1", "rebuild",
                     "select " + caption, "edit " + caption, "rebuild", "wait 300",
                     "output-splines " + f("after.txt"), "save-window-png " + f("spline-edit-reopened.png"),
                     "cancel"])
    keep_shots(f, ["spline-edit-reopened.png"])
    if not check(os.path.exists(f("after.txt")), "the reopened curves were read back"):
        return
    after = read_curves(f("after.txt"))
    if check(len(after) == 1, "the reopened tree's rebuild brings the curve back (%d)" % len(after)):
        check(after[0][0] == name and after[0][1] == closed, "with its name and closed")
        same = len(after[0][2]) == len(points) and all(math.dist(a, b) < 1e-5 for a, b in zip(after[0][2], points))
        check(same, "with the same control points")


def main():
    return main_in_work_folder("wb_spline_edit_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
