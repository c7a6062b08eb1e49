#!/usr/bin/python3
"""End to end: the initial placement editor in the real program, driven by
its test-only command script and by real X input (xdotool) on the X server
this test runs under.

A hollow box shell is opened as the impression; the place-components feature
is inserted behind it with a main electronics, a receiver and an initial
vent (as the skin would fill it from the order), then the initial placement
feature; the tree is stored. A second start opens that tree, hands the
initial placement the place-components feature's components (as the edition
does), opens its editor, picks the module with a real click on its palette
button, presses "Drop down", switches the 2D windows on and drags in the
front window with real input: the module moves in its own frame. OK closes
the editor and the tree is saved. A third start opens that tree and binds
the components again: the module's matrix is the same within 1e-6. The
window with the section windows and the form are pictured.

Usage: initial_placement_e2e.py PATH/TO/workbench
"""

import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder  # noqa: E402
from shape_bool_e2e import grid_box, turned  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, wait_for, xdotool  # noqa: E402

ITEM = "Initial Placement 1"
DRAG = (24, 12)


def matrices(path):
    """{index: [12 numbers]} of an initial-placement-dump file."""
    rows = {}
    for line in open(path).read().splitlines():
        words = line.split()
        rows[int(words[0])] = [float(w) for w in words[1:]]
    return rows


def rect(path):
    return [int(v) for v in open(path).read().split()]


def run(program, work):
    executable, environment, f = program_copy(program, work)
    shell = grid_box((-7, -4, -4), (7, 4, 4), 0.9) + turned(grid_box((-6, -3, -3), (6, 3, 3), 0.9))
    open(f("shell.stl"), "wb").write(binary_stl(shell))
    open(f("main.stl"), "wb").write(binary_stl(grid_box((-1.5, -0.5, -1), (1.5, 0.5, 1), 1.0)))
    open(f("receiver.stl"), "wb").write(binary_stl(grid_box((-5.5, -2.5, -2.5), (-4.5, -1.5, -1.5), 1.0)))
    start = driven_starts(executable, environment, work, f)

    start("storing", ["open-source " + f("shell.stl"), "wait-view", "wait-splash", "answer no", "zoom-all",
                      "select Model 1", "insert OPlaceComponentsFeature", "wait 300",
                      "place-components-add main " + f("main.stl"),
                      "place-components-add receiver " + f("receiver.stl"),
                      "place-components-add vent", "wait 300", "cancel",
                      "insert OInitialPlacementFeature", "wait 300", "cancel",
                      "tree-text " + f("items.txt"), "save-tree " + f("stored.qvm")])
    if not check(os.path.exists(f("stored.qvm")), "the tree with the three components was stored"):
        return
    items = [line.split("\t", 1)[1] for line in open(f("items.txt")).read().splitlines()]
    if not check(ITEM in items, "the initial placement is in the tree (%s)" % items):
        return

    editing = ["open-tree " + f("stored.qvm"), "wait-view", "expand-all", "zoom-all", "initial-placement-bind",
               "edit " + ITEM, "wait 500", "initial-placement-dump " + f("start.txt"),
               "control-rect " + f("button.txt") + " BtnComponent1", "view-rect " + f("view-rect.txt"),
               "wait-file " + f("picked"), "wait 300", "click BtnDropDown", "wait 300",
               "click ChBox2DViewsEnabled", "wait 500", "initial-placement-dump " + f("dropped.txt"),
               "wait-file " + f("dragged"), "wait 500", "initial-placement-dump " + f("moved.txt"),
               "save-window-png " + f("initial-2d.png"), "save-form-png " + f("initial-form.png"), "ok",
               "wait 300", "initial-placement-dump " + f("closed.txt"), "save-tree " + f("tree.qvm")]

    def drive(process):
        if not check(wait_for(f("view-rect.txt"), process), "the editor opened"):
            return False
        time.sleep(0.5)
        if not check(os.path.exists(f("button.txt")), "the module's palette button was found"):
            return False
        left, top, width, height = rect(f("button.txt"))
        xdotool("mousemove", str(left + width // 2), str(top + height // 2))
        time.sleep(0.2)
        xdotool("click", "1")
        time.sleep(0.3)
        open(f("picked"), "w").close()
        if not check(wait_for(f("dropped.txt"), process), "the module was dropped and the windows shown"):
            return False
        time.sleep(0.5)
        view = rect(f("view-rect.txt"))
        side = max(160, min(view[2] // 4, view[3] // 4))
        # The front window's middle, below its title bar.
        x0 = view[0] + view[2] - side - 3 + side // 2
        y0 = view[1] + 3 + side // 2
        xdotool("mousemove", str(x0), str(y0))
        time.sleep(0.2)
        xdotool("mousedown", "1")
        time.sleep(0.2)
        steps = 12
        for k in range(1, steps + 1):
            xdotool("mousemove", str(x0 + DRAG[0] * k // steps), str(y0 + DRAG[1] * k // steps))
            time.sleep(0.03)
        xdotool("mouseup", "1")
        time.sleep(0.8)
        open(f("dragged"), "w").close()
        return True

    start("editing", editing, drive)
    keep_shots(f, ["initial-2d.png", "initial-form.png"])
    if not check(all(os.path.exists(f(n)) for n in ("start.txt", "dropped.txt", "moved.txt", "closed.txt")),
                 "the placements were listed"):
        return
    dropped, moved, closed = matrices(f("dropped.txt")), matrices(f("moved.txt")), matrices(f("closed.txt"))
    # The module turns nowhere in a move drag: its axes stay, its origin
    # moves in its own XY plane (the front window's): the scene follows the
    # pointer, so right and down on the screen move the module along its +X
    # and +Y.
    shift = [moved[0][k] - dropped[0][k] for k in (3, 7, 11)]
    x_axis = [dropped[0][k] for k in (0, 4, 8)]
    y_axis = [dropped[0][k] for k in (1, 5, 9)]
    z_axis = [dropped[0][k] for k in (2, 6, 10)]
    along = [sum(a * b for a, b in zip(shift, axis)) for axis in (x_axis, y_axis, z_axis)]
    check(along[0] > 0.1 and along[1] > 0.05 and abs(along[2]) < 1e-4,
          "the front-window drag moved the module along +X and +Y of its frame (%s)" % along)
    check(max(abs(moved[0][k] - dropped[0][k]) for k in (0, 1, 2, 4, 5, 6, 8, 9, 10)) < 1e-5,
          "the move drag turned nothing")
    check(max(abs(a - b) for a, b in zip(moved[0], closed[0])) < 1e-6, "OK kept the module where it was dragged")
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    start("reopened", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "initial-placement-bind",
                       "initial-placement-dump " + f("reopened.txt")])
    if check(os.path.exists(f("reopened.txt")), "the reopened placements were listed"):
        reopened = matrices(f("reopened.txt"))
        worst = max(abs(a - b) for a, b in zip(closed[0], reopened[0]))
        check(sorted(reopened) == sorted(closed) and worst <= 1e-6,
              "the reopened tree holds the module's matrix (largest difference %g)" % worst)


def main():
    return main_in_work_folder("wb_initial_placement_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
