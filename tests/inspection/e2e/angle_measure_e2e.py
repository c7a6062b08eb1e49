#!/usr/bin/python3
"""End to end: the angle measure in the real program (edition 0).

A box turned 45 degrees about the vertical shows two adjacent faces. A plane
extraction is made on each through a click of the plane selection tool, and
an angle measure is linked to both ("link", as a drop on its form does): its
label reads "90.000" and the view shows the arc with its legs and the label
at the middle of the common edge. A left-button drag of the label by real X
input (xdotool) moves it; after save-tree and open-tree (and "Visible" from
the measure's tree menu, since loading the model hides the items after it)
the label stands where it was dragged to.

Usage: angle_measure_e2e.py PATH/TO/workbench
"""

import math
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from plane_extraction_e2e import box_facets  # noqa: E402
from workbench_e2e import (binary_stl, check, keep_shots, program_copy, read_png, read_rect, run_in_work,  # noqa: E402
                          view_point_asks, wait_for, xdotool)

TURN = math.radians(45)
DRAG = (60, 40)


def turned(p):
    """P turned by TURN about the y axis."""
    x, y, z = p
    return (x * math.cos(TURN) + z * math.sin(TURN), y, -x * math.sin(TURN) + z * math.cos(TURN))


def white_box(rows, around, reach=120):
    """The centre of the pure white pixels (the label's box) within Reach of
    Around, view pixels; None without any."""
    ax, ay = around
    hits = [(x, y) for y in range(max(0, ay - reach), min(len(rows), ay + reach))
            for x in range(max(0, ax - reach), min(len(rows[0]), ax + reach)) if rows[y][x] == (255, 255, 255)]
    if len(hits) < 20:
        return None
    return (sum(x for x, _ in hits) / len(hits), sum(y for _, y in hits) / len(hits))


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_angle_measure_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    facets = [tuple(turned(p) for p in facet) for facet in box_facets(20.0, 8)]
    open(f("box.stl"), "wb").write(binary_stl(facets))
    opening = ["open " + f("box.stl"), "wait-view", "wait-splash", "zoom-all", "wait 300"]
    # Where the view shows the two faces' middles and the common edge.
    targets = [turned((-10, 0, 0)), turned((0, 0, 10)), turned((-10, 0, 10))]
    start(executable, environment, work, f, opening + view_point_asks(f, targets))
    if not check(all(os.path.exists(f("point%d.txt" % i)) for i in range(len(targets))), "the targets were placed"):
        return
    left, top, width, height = read_rect(f("view.txt"))
    local = [tuple(int(v) for v in open(f("point%d.txt" % i)).read().split()) for i in range(len(targets))]
    local = [(x - left, y - top) for x, y in local]
    edge = local[2]

    commands = list(opening)
    for i, face in enumerate(local[0:2]):
        commands += ["insert IPlaneExtract", "wait 300"]
        # The plane tool stays chosen for the next form.
        if i == 0:
            commands += ["toolbar-click BtnOSelectionPlane", "wait 100"]
        commands += ["view-click %d %d left" % face, "wait 300", "apply", "wait 500", "ok", "wait 300"]
    commands += ["insert IAngleMeasure", "wait 300", "link Plane 1", "link Plane 2", "wait 300",
                 "control-state " + f("angle.txt") + " LabelAngle", "tree-text " + f("tree.txt"), "ok", "wait 300",
                 "save-view-png " + f("angle.png"),
                 # Open again, the measure takes the drag of its label.
                 "edit Angle 1", "wait 300", "view-rect " + f("ready.txt"),
                 "wait-file " + f("dragged"), "wait 300", "ok", "wait 300",
                 "save-view-png " + f("dragged.png"),
                 "save-tree " + f("angle.qvm"), "close-all", "wait 300",
                 # A tree read with "collapse all" draws nothing until its
                 # branch is opened.
                 "open-tree " + f("angle.qvm"), "wait-view", "expand-all", "wait 300"]
    for item in ("Plane 1", "Plane 2", "Angle 1"):
        commands += ["edit " + item, "wait 300", "rebuild", "wait 300"]
        if item == "Angle 1":
            commands += ["control-state " + f("reopened-angle.txt") + " LabelAngle"]
        commands += ["ok", "wait 300"]
    # The same zoom as before, now that the model is read. Loading the model
    # hid the items after it: the measure is shown again by its tree menu's
    # "Visible", as a user would.
    commands += ["zoom-all", "wait 300", "item-rect " + f("item.txt") + " Angle 1", "wait-file " + f("shown"),
                 "wait 300", "tree-text " + f("reopened-tree.txt"), "save-view-png " + f("reopened.png")]

    grab = (edge[0] + 12, edge[1] - 8)

    def drive(process):
        if not check(wait_for(f("ready.txt"), process, 240), "the measure's form opened again"):
            return False
        # The form opens over the view's top left: moved aside, it leaves
        # the label free.
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Angle measure$"],
                               capture_output=True, text=True).stdout.split()
        if not check(len(found) > 0, "the measure's form window was found"):
            return False
        xdotool("windowmove", found[0], "1200", "20")
        time.sleep(0.5)
        # The first click on the program's window only activates it; it
        # falls beside the box.
        xdotool("mousemove", str(left + 10), str(top + 10))
        time.sleep(0.3)
        xdotool("click", "1")
        time.sleep(0.5)
        xdotool("mousemove", str(left + grab[0]), str(top + grab[1]))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        time.sleep(0.2)
        for step in range(1, 11):
            xdotool("mousemove", str(left + grab[0] + DRAG[0] * step // 10), str(top + grab[1] + DRAG[1] * step // 10))
            time.sleep(0.05)
        time.sleep(0.2)
        xdotool("mouseup", "1")
        time.sleep(0.5)
        open(f("dragged"), "w").close()
        if not check(wait_for(f("item.txt"), process, 240), "the measure's tree item was placed"):
            return False
        time.sleep(0.3)
        x, y, w, h = read_rect(f("item.txt"))
        xdotool("mousemove", str(x + min(20, w // 2)), str(y + h // 2))
        time.sleep(0.3)
        xdotool("click", "3")
        time.sleep(0.5)
        # "Visible" is the menu's first entry.
        xdotool("key", "Down")
        time.sleep(0.2)
        xdotool("key", "Return")
        time.sleep(0.5)
        open(f("shown"), "w").close()
        return True

    start(executable, environment, work, f, commands, drive)
    keep_shots(f, ["angle.png", "dragged.png", "reopened.png"])

    if check(os.path.exists(f("angle.txt")), "the angle label was read"):
        text = open(f("angle.txt")).read().strip().splitlines()[-1]
        check(text == "90.000", "the faces stand at 90.000 degrees (%s)" % text)
    if not check(all(os.path.exists(f(n)) for n in ("angle.png", "dragged.png", "reopened.png")),
                 "the three views were saved"):
        return
    _, _, rows = read_png(f("angle.png"))
    dark = sum(1 for y in range(edge[1] - 40, edge[1] + 40) for x in range(edge[0] - 40, edge[0] + 40)
               if max(rows[y][x]) < 60)
    check(dark > 30, "the arc and its legs are drawn at the edge (%d dark pixels)" % dark)
    before = white_box(rows, edge)
    after = white_box(read_png(f("dragged.png"))[2], (edge[0] + DRAG[0], edge[1] + DRAG[1]))
    reopened = white_box(read_png(f("reopened.png"))[2], (edge[0] + DRAG[0], edge[1] + DRAG[1]))
    if not check(before is not None and after is not None and reopened is not None,
                 "the label shows in every view (%s, %s, %s)" % (before, after, reopened)):
        return
    moved = (after[0] - before[0], after[1] - before[1])
    check(abs(moved[0] - DRAG[0]) < 8 and abs(moved[1] - DRAG[1]) < 8,
          "the drag moved the label by %s (dragged %s)" % (moved, DRAG))
    check(abs(reopened[0] - after[0]) < 2 and abs(reopened[1] - after[1]) < 2,
          "the label stands where it was dragged after the tree was opened again (%s, was %s)" % (reopened, after))


if __name__ == "__main__":
    sys.exit(main())
