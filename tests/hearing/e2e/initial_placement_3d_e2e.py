#!/usr/bin/python3
"""End to end: the initial placement editor's work in the 3-D view, in the
real program, driven by its test-only command script and by real X input
(xdotool) on the X server this test runs under.

A hollow box shell whose front wall can hold the vent is opened as the
impression; the place-components feature is inserted behind it with a main
electronics, a receiver and an initial vent, then the initial placement
feature; the tree is stored. A second start
opens that tree, hands the initial placement the place-components feature's
components, opens its editor and drags the module's move handle with real
input: the module moves across the view and turns nowhere. Then the initial
vent is made current, three points are clicked on the shell's front and the
last is double-clicked: the spline holds the three points, the blue vent
tube is built and shows in the window's picture, and the form shows its
length. A right click on a control point opens the spline's menu with
"Remove" enabled. OK closes the editor and the tree is saved. A third start
opens the tree and binds the components again: the module's matrix and the
vent's points are the same within 1e-6.

Usage: initial_placement_3d_e2e.py PATH/TO/workbench
"""

import math
import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, HERE)
from editing_e2e import driven_starts, main_in_work_folder  # noqa: E402
from initial_placement_e2e import matrices  # noqa: E402
from shape_bool_e2e import grid_box, turned  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, read_png, wait_for, xdotool  # noqa: E402

ITEM = "Initial Placement 1"
MATERIALS = os.path.join(HERE, "vent_feature_materials.xml")
DRAG = (30, 20)
# On the shell's front (z = 4), right of the view's centre, clear of the
# form at the document's top left.
SPOTS = [(1.0, -3.0, 4.0), (5.5, 0.0, 4.0), (1.0, 3.0, 4.0)]
MENU_POINT = 1
# The vent (diameter 1, kept 0.7 below the surface) lies 1.225 deep and
# needs a wall of twice that: the front wall is 2.8 thick. The grid is fine
# enough for the vent's wall, whose cell follows the shell's edges.
CAVITY_HALF_HEIGHT = 1.2
CELL = 0.5


def points(path):
    return [tuple(float(v) for v in line.split()) for line in open(path).read().splitlines() if line.strip()]


def pixel(path):
    return [int(v) for v in open(path).read().split()]


def blue_pixels(path):
    """How many pixels of the picture are a clear blue."""
    _, _, rows = read_png(path)
    return sum(1 for row in rows for r, g, b in row if b > r + 80 and b > g + 80)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    shell = grid_box((-7, -4, -4), (7, 4, 4), CELL) + turned(
        grid_box((-6, -3, -CAVITY_HALF_HEIGHT), (6, 3, CAVITY_HALF_HEIGHT), CELL))
    open(f("shell.stl"), "wb").write(binary_stl(shell))
    open(f("main.stl"), "wb").write(binary_stl(grid_box((-1.5, -0.5, -1), (1.5, 0.5, 1), 1.0)))
    open(f("receiver.stl"), "wb").write(binary_stl(grid_box((-5.5, -2.5, -1.0), (-4.5, -1.5, 0.0), 1.0)))
    start = driven_starts(executable, environment, work, f)

    start("storing", ["open-source " + f("shell.stl"), "wait-view", "wait-splash", "answer no", "zoom-all",
                      "select Model 1", "insert OPlaceComponentsFeature", "wait 300",
                      "place-components-add main " + f("main.stl"),
                      "place-components-add receiver " + f("receiver.stl"),
                      "place-components-add vent", "wait 300", "cancel",
                      "insert OInitialPlacementFeature", "wait 300", "cancel",
                      "save-tree " + f("stored.qvm")])
    if not check(os.path.exists(f("stored.qvm")), "the tree with the three components was stored"):
        return

    editing = ["open-tree " + f("stored.qvm"), "wait-view", "expand-all", "zoom-all", "initial-placement-bind",
               "edit " + ITEM, "wait 800", "initial-placement-dump " + f("start.txt"),
               "initial-placement-handle " + f("handle.txt"), "wait-file " + f("dragged"), "wait 500",
               "initial-placement-dump " + f("moved.txt"), "click BtnComponent3", "wait 300",
               "initial-placement-vent-source " + MATERIALS + " STD-10", "wait 200"]
    editing += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    editing += ["view-rect " + f("vent-ready.txt")]
    for k in range(len(SPOTS) + 1):
        editing += ["wait-file " + f("step%d" % k), "wait 300"]
        if k == len(SPOTS) - 1:
            editing += ["save-window-png " + f("entered.png")]
        editing += ["view-rect " + f("done%d" % k)]
    editing += ["wait 500", "save-window-png " + f("initial-vent.png"), "save-form-png " + f("initial-vent-form.png"),
                "initial-placement-vent " + f("vent.txt"), "initial-placement-vent-tube " + f("tube.txt"),
                "control-state " + f("length.txt") + " lblVentlengthData",
                "watch-popup " + f("popup.txt"), "view-rect " + f("menu-ready.txt"), "wait-file " + f("popup.txt"),
                "wait 300", "ok", "wait 300", "initial-placement-dump " + f("closed.txt"),
                "initial-placement-vent " + f("closed-vent.txt"), "save-tree " + f("tree.qvm")]

    def drive(process):
        if not check(wait_for(f("handle.txt"), process), "the editor opened with the module's handles"):
            return False
        time.sleep(0.5)
        x0, y0 = pixel(f("handle.txt"))
        xdotool("mousemove", str(x0), str(y0))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        time.sleep(0.2)
        steps = 10
        for k in range(1, steps + 1):
            xdotool("mousemove", str(x0 + DRAG[0] * k // steps), str(y0 + DRAG[1] * k // steps))
            time.sleep(0.05)
        xdotool("mouseup", "1")
        time.sleep(0.8)
        open(f("dragged"), "w").close()
        if not check(wait_for(f("vent-ready.txt"), process), "the vent was made current"):
            return False
        spots = [pixel(f("spot%d.txt" % k)) for k in range(len(SPOTS))]

        def done(k):
            open(f("step%d" % k), "w").close()
            return wait_for(f("done%d" % k), process)

        # Three points, then a double click on the last ends the entry.
        for k in range(len(SPOTS) + 1):
            x, y = spots[min(k, len(SPOTS) - 1)]
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.3)
            if k < len(SPOTS):
                xdotool("click", "1")
            else:
                xdotool("click", "--repeat", "2", "--delay", "80", "1")
            time.sleep(0.4)
            if not done(k):
                return False
        if not wait_for(f("menu-ready.txt"), process):
            return False
        x, y = spots[MENU_POINT]
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        xdotool("click", "3")
        return wait_for(f("popup.txt"), process)

    start("editing", editing, drive)
    keep_shots(f, ["entered.png", "initial-vent.png", "initial-vent-form.png"])
    if not check(all(os.path.exists(f(n)) for n in ("start.txt", "moved.txt", "closed.txt", "vent.txt")),
                 "the placements were listed"):
        return
    before, moved, closed = matrices(f("start.txt")), matrices(f("moved.txt")), matrices(f("closed.txt"))
    # Right and down on the screen: +X and -Y of the view looking down -Z.
    shift = [moved[0][k] - before[0][k] for k in (3, 7, 11)]
    check(shift[0] > 0.2 and shift[1] < -0.1 and abs(shift[2]) < 1e-4,
          "the move handle's drag moved the module across the view (%s)" % shift)
    check(max(abs(moved[0][k] - before[0][k]) for k in (0, 1, 2, 4, 5, 6, 8, 9, 10)) < 1e-5,
          "the handle's drag turned nothing")
    vent = points(f("vent.txt"))
    check(len(vent) >= 3, "the vent's spline holds the clicked points (%d)" % len(vent))
    for spot in SPOTS:
        check(min((math.dist(p, spot) for p in vent), default=99) < 0.6, "a vent point lies at %s" % (spot,))
    tube = open(f("tube.txt")).read().split() if os.path.exists(f("tube.txt")) else []
    if check(len(tube) == 3, "the vent's tube was listed (%s)" % tube):
        facets, colour, length = int(tube[0]), tube[1], float(tube[2])
        check(facets > 0 and colour == "FF0000", "the double click built the blue vent tube (%d facets, %s)" %
              (facets, colour))
        shown = open(f("length.txt")).read().splitlines() if os.path.exists(f("length.txt")) else []
        check(length > 1 and shown[-1:] == ["%.2f" % length],
              "the form shows the vent length %.2f (%s)" % (length, shown))
    if os.path.exists(f("entered.png")) and os.path.exists(f("initial-vent.png")):
        before, after = blue_pixels(f("entered.png")), blue_pixels(f("initial-vent.png"))
        check(after > before + 200, "the vent tube shows in the window (%d blue pixels, %d before)" % (after, before))
    items = open(f("popup.txt")).read().splitlines() if os.path.exists(f("popup.txt")) else []
    check("Remove\t1" in items, "the right click on a control point enables Remove (%s)" % items)
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    start("reopened", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "initial-placement-bind",
                       "initial-placement-dump " + f("reopened.txt"),
                       "initial-placement-vent " + f("reopened-vent.txt")])
    if check(os.path.exists(f("reopened.txt")) and os.path.exists(f("reopened-vent.txt")),
             "the reopened placements were listed"):
        reopened = matrices(f("reopened.txt"))
        worst = max(abs(a - b) for a, b in zip(closed[0], reopened[0]))
        check(worst <= 1e-6, "the reopened tree holds the module's matrix (largest difference %g)" % worst)
        kept, back = points(f("closed-vent.txt")), points(f("reopened-vent.txt"))
        gap = max((math.dist(a, b) for a, b in zip(kept, back)), default=0)
        check(len(kept) == len(back) and len(kept) > 0 and gap <= 1e-6,
              "the reopened tree holds the vent's points (%d, %d, largest difference %g)" % (len(kept), len(back), gap))


def main():
    return main_in_work_folder("wb_initial_placement_3d_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
