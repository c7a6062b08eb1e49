#!/usr/bin/python3
"""End to end: the Remove Artefacts form in the real program, driven by its
test-only command script and by real X input (xdotool) on the X server this
test runs under.

A 20 mm sphere with a spike planted on it is opened and the form inserted;
five left clicks on a circle around the spike place spline points, and a
click on the first point, after the mouse came to rest over it, closes them
into a curve item, and a right click on one of its points opens the menu
with "Add" and "Remove". The window (the selected curve, by its colour) and
the form are pictured. OK, then a Save Model step writes the repair: admesh
finds one closed part, the spike is gone and every vertex lies near the
sphere. The tree is saved; a second
start opens it, finds the item in the reopened form's list and rebuilds the
Save Model step into the same bytes.

Usage: remove_cracks_form_e2e.py PATH/TO/workbench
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
SPIKE = 4.0
POINTS = 5
# The curve goes around a spot right of the view's centre, clear of the
# form, which opens at the document's top left.
CENTRE, CIRCLE = 10.0, 5.0


def on_sphere(x, y):
    return (x, y, math.sqrt(RADIUS * RADIUS - x * x - y * y))


def spiked_sphere():
    """The sphere with the grid vertex under (CENTRE, 0) pushed outwards."""
    tip = on_sphere(CENTRE, 0.0)
    scale = (RADIUS + SPIKE) / RADIUS

    def moved(p):
        return tuple(c * scale for c in p) if sum((a - b) ** 2 for a, b in zip(p, tip)) < 1e-6 else p

    sphere = sphere_facets(RADIUS, 48, 96)
    check(any(moved(p) != p for tri in sphere for p in tri), "the spike was planted")
    return [tuple(moved(p) for p in tri) for tri in sphere]


def point(k):
    a = 2 * math.pi * k / POINTS + 0.3
    return on_sphere(CENTRE + CIRCLE * math.cos(a), CIRCLE * math.sin(a))


SPOTS = [point(k) for k in range(POINTS)]


def main():
    return main_in_work_folder("wb_remove_cracks_form_e2e_", run)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("spiked.stl"), "wb").write(binary_stl(spiked_sphere()))
    commands = ["open " + f("spiked.stl"), "wait-view", "zoom-all", "insert afORemoveCracks", "wait-splash", "wait 500"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    commands += ["view-rect " + f("view-rect.txt")]
    # The script answers each click once the window is free again.
    for k in range(POINTS + 1):
        commands += ["wait-file " + f("step%d" % k), "wait 300", "view-rect " + f("done%d" % k)]
    # A right click on the closed curve's second point opens its menu.
    commands += ["wait-file " + f("right-click"), "wait 500", "popup-items " + f("popup.txt")]
    commands += ["wait 500", "control-state " + f("items-first.txt") + " ListBoxSelectionItems",
                 "save-window-png " + f("remove-cracks-window.png"), "save-form-png " + f("remove-cracks-form.png")]
    commands += ["ok", "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                 "save-tree " + f("tree.qvm")]

    start = driven_starts(executable, environment, work, f)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return
        spots = [[int(v) for v in open(f("spot%d.txt" % k)).read().split()] for k in range(POINTS)]
        for k in range(POINTS + 1):
            x, y = spots[k % POINTS]
            # Coming to rest on the first point lights it up; the click
            # then closes the curve.
            xdotool("mousemove", str(x - 3), str(y))
            time.sleep(0.2)
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.3)
            xdotool("click", "1")
            time.sleep(0.3)
            open(f("step%d" % k), "w").close()
            if not wait_for(f("done%d" % k), process):
                return
        x, y = spots[1]
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "3")
        time.sleep(0.3)
        open(f("right-click"), "w").close()

    output = start("first", commands, drive)
    check("Unable to" not in output, "no step failed")
    shots = ["remove-cracks-window.png", "remove-cracks-form.png"]
    keep_shots(f, shots)
    if check(all(os.path.exists(f(name)) for name in shots), "the window and the form were pictured"):
        width, height, rows = read_png(f("remove-cracks-window.png"))
        green = sum(1 for row in rows for p in row if near(p, (0, 180, 0), 40))
        check(green > 300, "the selected curve is drawn green (%d pixels)" % green)
    popup = open(f("popup.txt")).read().split("\n")[:-1] if os.path.exists(f("popup.txt")) else []
    # On a point the menu offers its removal; adding is for the curve between.
    check(popup == ["Add\t0", "Remove\t1"], "a right click on the curve's point opens Add and Remove (%s)" % popup)
    first_items = open(f("items-first.txt")).read().split("\n")[1:-1] if os.path.exists(f("items-first.txt")) else []
    check(len(first_items) == 1, "the closed curve made one item (%s)" % first_items)

    if not check(os.path.exists(f("out.stl")), "Save Model wrote out.stl"):
        return
    report = subprocess.run(["admesh", f("out.stl")], capture_output=True, encoding="utf-8", errors="replace").stdout
    check(admesh_figure(report, "Number of parts") == 1, "admesh: one part")
    check(admesh_figure(report, "Facets added") == 0, "admesh: closed (%d facets added)"
          % admesh_figure(report, "Facets added"))
    check(admesh_figure(report, "Backwards edges") == 0, "admesh: no backwards edges")
    points = stl_points(f("out.stl"))
    off = max(abs(math.sqrt(sum(c * c for c in p)) - RADIUS) for p in points)
    check(off < 0.1, "every vertex lies within 0.1 mm of the sphere (largest %.3f)" % off)

    check(os.path.exists(f("tree.qvm")), "the tree was saved")
    start("reopened", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Remove Artefacts 1",
                       "control-state " + f("items-second.txt") + " ListBoxSelectionItems", "cancel"])
    second_items = open(f("items-second.txt")).read().split("\n")[1:-1] if os.path.exists(f("items-second.txt")) else []
    check(second_items == first_items, "the reopened tree brings the item back (%s)" % second_items)
    reopened_rebuild_is_byte_equal(f, lambda name, script: start(name, script))


if __name__ == "__main__":
    sys.exit(main())
