#!/usr/bin/python3
"""End to end: the shape boolean's "Model subtract" (the volume control) in
the real program, driven by its test-only command script and by real X input
(xdotool) on the X server this test runs under.

A hollow box (walls 1 mm, its top towards the viewer) and two small models,
the component and its cavity, are opened; each of the two gets a transform
item. "Shape Boolean" is inserted on the box, set to "Model subtract" and
given the two transform items. A real click on the top places the control
point (the axis along the top's normal, the cavity's recess in the wall),
then the tilting point, 4 mm above it, is dragged sideways with a real
drag, and the release subtracts the cavity at the new slant: the recess's
volume is taken from the walls. Apply, the
window is pictured, OK accepts and the tree is saved. A second start opens
the tree and rebuilds it: the same model nodes with the same facet and
vertex counts.

Usage: volume_control_e2e.py PATH/TO/workbench
"""

import os
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from shape_bool_e2e import grid_box, models, turned  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, xdotool  # noqa: E402

# The click on the top (z = 4), the tilting point 4 above it, and where the
# drag takes it.
CONTROL = (1.0, 0.5, 4.0)
TILTING = (1.0, 0.5, 8.0)
TARGET = (1.8, 0.5, 8.0)


def stl_volume(path):
    data = open(path, "rb").read()
    count = struct.unpack_from("<I", data, 80)[0]
    total = 0.0
    for k in range(count):
        a, b, c = (struct.unpack_from("<3f", data, 84 + 50 * k + 12 + 12 * i) for i in range(3))
        total += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                  a[2] * (b[0] * c[1] - b[1] * c[0]))
    return total / 6


def run(program, work):
    executable, environment, f = program_copy(program, work)
    shell = grid_box((-7, -4, -4), (7, 4, 4), 0.9) + turned(grid_box((-6, -3, -3), (6, 3, 3), 0.9))
    open(f("shell.stl"), "wb").write(binary_stl(shell))
    # Both along their own y, which the placement turns into the shell.
    open(f("component.stl"), "wb").write(binary_stl(grid_box((-0.7, -0.5, -0.7), (0.7, 0.5, 0.7), 0.35)))
    # Its +y goes into the wall: a recess 0.6 deep in the 1 mm top; no ring
    # of its grid on the wall's faces.
    open(f("cavity.stl"), "wb").write(binary_stl(grid_box((-0.55, -2.37, -0.55), (0.55, 0.6, 0.55), 0.3)))
    for name in ("dragged", "first.txt", "second.txt", "view-rect.txt"):
        if os.path.exists(f(name)):
            os.remove(f(name))
    commands = ["open-source " + f("shell.stl"), "wait-view", "wait-splash", "answer no", "zoom-all",
                "open-source " + f("component.stl"), "wait 500", "open-source " + f("cavity.stl"), "wait 500",
                "tree-text " + f("items-before.txt"),
                "select Model 2", "menu-insert afOTransform", "wait 500", "ok", "wait 300",
                "select Model 3", "menu-insert afOTransform", "wait 500", "ok", "wait 300",
                "select Model 1", "menu-insert afOShapeBool", "wait 500", "set ComboBoxType 5", "wait 300",
                "link Transform 1", "link Transform 2", "wait 300", "zoom-all", "wait 300"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in
                 enumerate((CONTROL, TILTING, TARGET))]
    commands += ["view-rect " + f("view-rect.txt"), "wait-file " + f("clicked"), "wait 500",
                 "wait-file " + f("dragged"), "wait 500", "apply", "wait 500",
                 "save-window-png " + f("volume-control-window.png"), "ok", "wait 300",
                 "tree-models " + f("first.txt"), "tree-text " + f("items.txt"),
                 "tree-model-save " + f("bored.stl") + " Model 6", "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return False
        spots = [[int(v) for v in open(f("spot%d.txt" % k)).read().split()] for k in range(3)]
        found = subprocess.run(["xdotool", "search", "--name", "^Shape Boolean$"], capture_output=True, text=True)
        for window in found.stdout.split():
            xdotool("windowmove", window, "0", "0")
        time.sleep(0.5)
        (x0, y0), (x1, y1), (x2, y2) = spots
        xdotool("mousemove", str(x0), str(y0))
        time.sleep(0.3)
        xdotool("click", "1")
        time.sleep(1.0)
        open(f("clicked"), "w").close()
        xdotool("mousemove", str(x1), str(y1))
        time.sleep(0.3)
        xdotool("mousedown", "1")
        time.sleep(0.3)
        for k in range(1, 7):
            xdotool("mousemove", str(x1 + (x2 - x1) * k // 6), str(y1 + (y2 - y1) * k // 6))
            time.sleep(0.1)
        xdotool("mouseup", "1")
        time.sleep(1.0)
        open(f("dragged"), "w").close()
        return True

    start("first", commands, drive)
    keep_shots(f, ["volume-control-window.png"])
    if os.path.exists(f("items.txt")):
        print(open(f("items.txt")).read())
    if not check(os.path.exists(f("first.txt")), "the tree's models were listed"):
        return
    first = models(f("first.txt"))
    if check(os.path.exists(f("bored.stl")), "the shape boolean's output was saved"):
        # The walls are 464; the recess about 1.1 x 1.1 x 0.6, at a slant.
        volume = stl_volume(f("bored.stl"))
        check(464 - 1.2 < volume < 464 - 0.4, "the cavity was subtracted from the top (volume %.3f)" % volume)
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "select Model 1", "rebuild",
                     "wait 500", "tree-models " + f("second.txt")])
    if not check(os.path.exists(f("second.txt")), "the reopened tree's models were listed"):
        return
    check(models(f("second.txt")) == first,
          "the reopened tree gives the same facet and vertex counts (%s)" % models(f("second.txt")))


def main():
    return main_in_work_folder("wb_volume_control_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
