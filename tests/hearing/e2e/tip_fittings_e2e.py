#!/usr/bin/python3
"""End to end: the transducer exit (the tip fitting of the shell-modelling
features) in the real program, driven by its test-only command script and
by real X input (xdotool) on the X server this test runs under.

A plate 20 x 20 x 4 (its top, z = 4, towards the viewer) is opened and the
tip fitting inserted behind it, allowed to tilt 20 degrees. A real click on
the top's centre picks the fitting point (the axis along the top's normal)
and applies; the direction handle, 4 mm out along the axis and so right in
front of the point, is then dragged 1 mm sideways with a real drag, and the
release applies the tilted fitting (the view is along the axis, so the drag
is free: the axis leans to about 14 degrees). The window is pictured with
the handles before and after the drag, Apply and OK, and the tree is saved.
A second start opens the tree and rebuilds it: the same fitting (direction,
pick ray, tilt, offset, turn) and the same model nodes with the same facet
and vertex counts.

Usage: tip_fittings_e2e.py PATH/TO/workbench
"""

import math
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from fillet_e2e import drag, read_point  # noqa: E402
from shape_bool_e2e import grid_box, models  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, xdotool  # noqa: E402

# The click on the top (off the grid's lines), the direction handle 4 mm out
# along the normal, and where the drag takes it.
POINT = (0.05, 0.03, 4.0)
HANDLE = (0.05, 0.03, 8.0)
TARGET = (1.05, 0.03, 8.0)


def fitting(path):
    """The dump's numbers: direction, ray origin, ray direction, then
    MaxTilt, OffsetHeight and Rotation."""
    return [[float(v) for v in line.split()] for line in open(path).read().splitlines() if line.strip()]


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("plate.stl"), "wb").write(binary_stl(grid_box((-10, -10, 0), (10, 10, 4), 1.0)))
    for name in ("clicked", "dragged", "first.txt", "second.txt", "view-rect.txt", "fit1.txt", "fit2.txt"):
        if os.path.exists(f(name)):
            os.remove(f(name))
    commands = ["open-source " + f("plate.stl"), "wait-view", "wait-splash", "answer no", "zoom-all",
                "tree-text " + f("items-before.txt"),
                "select Model 1", "insert afOTipFittings", "wait 500", "tip-fittings-max-tilt 20", "wait 300"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in
                 enumerate((POINT, HANDLE, TARGET))]
    commands += ["view-rect " + f("view-rect.txt"), "wait-file " + f("clicked"), "wait 500",
                 "save-window-png " + f("tip-fittings-picked.png"),
                 "wait-file " + f("dragged"), "wait 500",
                 "save-window-png " + f("tip-fittings-dragged.png"),
                 "tip-fittings-dump " + f("fit1.txt"), "apply", "wait 500", "ok", "wait 300",
                 "tree-models " + f("first.txt"), "tree-text " + f("items.txt"), "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return False
        spots = [read_point(f("spot%d.txt" % k)) for k in range(3)]
        found = subprocess.run(["xdotool", "search", "--name", "^Transducer Exit$"], capture_output=True, text=True)
        for window in found.stdout.split():
            xdotool("windowmove", window, "0", "0")
        time.sleep(0.5)
        xdotool("mousemove", str(spots[0][0]), str(spots[0][1]))
        time.sleep(0.3)
        xdotool("click", "1")
        time.sleep(1.5)
        open(f("clicked"), "w").close()
        # Give the picture its time before the drag starts.
        time.sleep(1.5)
        drag(spots[1], spots[2], steps=6)
        time.sleep(1.5)
        open(f("dragged"), "w").close()
        return True

    start("first", commands, drive)
    keep_shots(f, ["tip-fittings-picked.png", "tip-fittings-dragged.png"])
    if os.path.exists(f("items.txt")):
        print(open(f("items.txt")).read())
    if not check(os.path.exists(f("fit1.txt")) and os.path.exists(f("first.txt")),
                 "the fitting and the tree's models were listed"):
        return
    first_fit = fitting(f("fit1.txt"))
    print("fitting after the drag:", first_fit)
    d = first_fit[0]
    tilt = math.degrees(math.acos(max(-1.0, min(1.0, d[2]))))
    check(8 < tilt < 20, "the drag tilted the axis (%.2f degrees from the normal)" % tilt)
    check(d[0] > 0 and abs(d[1]) < 0.05, "towards +x, where the handle went (%s)" % d)
    check(abs(first_fit[3][0] - 20) < 1e-4, "the tilt limit is stored")
    first = models(f("first.txt"))
    plate_facets = len(grid_box((-10, -10, 0), (10, 10, 4), 1.0))
    counts = [int(t[2]) for t in first if len(t) > 2 and t[2].isdigit()]
    check(any(c > plate_facets for c in counts), "the fitting adds facets to the plate (%s)" % (first,))
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "select Model 1", "rebuild",
                     "wait 500", "tip-fittings-dump " + f("fit2.txt"), "tree-models " + f("second.txt")])
    if not check(os.path.exists(f("second.txt")) and os.path.exists(f("fit2.txt")),
                 "the reopened tree's fitting and models were listed"):
        return
    second_fit = fitting(f("fit2.txt"))
    check(all(abs(a - b) < 1e-5 for row1, row2 in zip(first_fit, second_fit) for a, b in zip(row1, row2)),
          "the reopened tree keeps the same fitting (%s)" % second_fit)
    check(models(f("second.txt")) == first,
          "the reopened tree gives the same facet and vertex counts (%s)" % models(f("second.txt")))


def main():
    return main_in_work_folder("wb_tip_fittings_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
