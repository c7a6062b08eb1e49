#!/usr/bin/python3
"""End to end: the add/remove material feature in the real program, driven
by its test-only command script and by real X input (xdotool) on the X
server this test runs under.

A sphere is opened and "Add/Remove Material" picked from the Insert menu;
two strokes are dragged over the sphere with the left button held, and
Undo takes the second back. The window (difference colours, the target
area under the mouse) and the form are pictured, the output model saved,
OK accepts and the tree is saved. A second start opens the tree and
rebuilds it: the one stroke left is replayed to the same output vertices.

Usage: add_remove_material_e2e.py PATH/TO/workbench
"""

import math
import os
import struct
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, read_png, sphere_facets  # noqa: E402
from workbench_e2e import wait_for, xdotool  # noqa: E402

RADIUS = 20.0
OUTPUT = "Model 2"


def on_sphere(x, y):
    return (x, y, math.sqrt(RADIUS * RADIUS - x * x - y * y))


# Each stroke runs between two points right of the view's centre, clear of
# the form at the document's top left.
STROKES = [(on_sphere(4.0, -6.0), on_sphere(12.0, -6.0)), (on_sphere(4.0, 6.0), on_sphere(12.0, 6.0))]


def stl_vertices(path):
    """The corners of every facet of a binary or text STL file, in order."""
    data = open(path, "rb").read()
    if len(data) >= 84:
        count = struct.unpack_from("<I", data, 80)[0]
        if 84 + 50 * count == len(data):
            corners = []
            for k in range(count):
                values = struct.unpack_from("<12f", data, 84 + 50 * k)
                corners += [values[3:6], values[6:9], values[9:12]]
            return corners
    corners = []
    for line in data.decode("ascii", "replace").splitlines():
        words = line.split()
        if words and words[0] == "vertex":
            corners.append(tuple(float(v) for v in words[1:4]))
    return corners


def count_pixels(path, test):
    width, height, rows = read_png(path)
    return sum(1 for row in rows for p in row if test(p))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("sphere.stl"), "wb").write(binary_stl(sphere_facets(RADIUS, 48, 96)))
    commands = ["open " + f("sphere.stl"), "wait-view", "zoom-all", "menu-insert afOAddRemoveMaterial",
                "wait-splash", "wait 500", "set TrackBarRadius 6", "set TrackBarAmplitude 10"]
    for k, (a, b) in enumerate(STROKES):
        commands += ["view-point %s %r %r %r" % ((f("stroke%da.txt" % k),) + a)]
        commands += ["view-point %s %r %r %r" % ((f("stroke%db.txt" % k),) + b)]
    commands += ["tree-model-save " + f("input.stl") + " Model 1", "view-rect " + f("view-rect.txt")]
    for k in range(len(STROKES)):
        commands += ["wait-file " + f("step%d" % k), "wait 300", "view-rect " + f("done%d" % k)]
    # The general editor colours the differences at each release; a rebuild
    # (Undo) shows the model's own colours again.
    commands += ["tree-model-save " + f("two.stl") + " " + OUTPUT, "save-window-png " + f("add-remove-colours.png"),
                 "click BtnUndo", "wait 300",
                 "tree-model-save " + f("before.stl") + " " + OUTPUT, "view-rect " + f("undone.txt"),
                 "wait-file " + f("hovered"), "wait 300", "save-window-png " + f("add-remove-window.png"),
                 "save-form-png " + f("add-remove-form.png"), "ok", "tree-text " + f("tree-text.txt"),
                 "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def drive(process):
        if shown_view_rect(f, process) is None:
            return False
        for k in range(len(STROKES)):
            ax, ay = [int(v) for v in open(f("stroke%da.txt" % k)).read().split()]
            bx, by = [int(v) for v in open(f("stroke%db.txt" % k)).read().split()]
            xdotool("mousemove", str(ax), str(ay))
            time.sleep(0.3)
            xdotool("mousedown", "1")
            time.sleep(0.1)
            for step in range(1, 9):
                xdotool("mousemove", str(ax + (bx - ax) * step // 8), str(ay + (by - ay) * step // 8))
                time.sleep(0.08)
            xdotool("mouseup", "1")
            time.sleep(0.3)
            open(f("step%d" % k), "w").close()
            if not wait_for(f("done%d" % k), process):
                return False
        if not wait_for(f("undone.txt"), process):
            return False
        # The mouse rests on the first stroke: the target area shows there.
        ax, ay = [int(v) for v in open(f("stroke0a.txt")).read().split()]
        bx, by = [int(v) for v in open(f("stroke0b.txt")).read().split()]
        xdotool("mousemove", str((ax + bx) // 2), str((ay + by) // 2 + 1))
        time.sleep(0.2)
        xdotool("mousemove", str((ax + bx) // 2), str((ay + by) // 2))
        time.sleep(0.3)
        open(f("hovered"), "w").close()
        return True

    start("first", commands, drive)
    keep_shots(f, ["add-remove-colours.png", "add-remove-window.png", "add-remove-form.png"])
    if not check(all(os.path.exists(f(n)) for n in ("input.stl", "two.stl", "before.stl")), "the models were saved"):
        return
    source, two, before = stl_vertices(f("input.stl")), stl_vertices(f("two.stl")), stl_vertices(f("before.stl"))
    check(len(source) > 0 and len(before) > 0, "the models hold facets (%d, %d)" % (len(source), len(before)))

    def raised(corners):
        return sum(1 for p in corners if math.dist(p, (0, 0, 0)) > RADIUS + 0.05)

    check(raised(two) > raised(before) > 0,
          "two strokes raised more of the sphere than the one left after Undo (%d, %d)" % (raised(two), raised(before)))
    check(raised(source) == 0, "the input stays a sphere")
    # Points above the sphere lie along the first stroke only.
    above = [p for p in before if math.dist(p, (0, 0, 0)) > RADIUS + 0.05]
    check(all(p[1] < 0 for p in above), "the undone second stroke left nothing raised")
    # The legend's colours stand in both pictures: the sphere's are the
    # difference.
    def warm(path):
        return count_pixels(path, lambda p: p[0] > p[2] + 60)

    def bluish(path):
        return count_pixels(path, lambda p: p[2] > p[0] + 15 and p[2] > p[1] + 15 and p[0] > 100)

    colours, shot = f("add-remove-colours.png"), f("add-remove-window.png")
    check(warm(colours) > warm(shot) + 200,
          "the raised parts show in the difference colours (%d warm pixels, %d after Undo)" % (warm(colours), warm(shot)))
    check(bluish(shot) > 1000, "the target area is drawn under the mouse (%d bluish pixels)" % bluish(shot))

    captions = [line.split("\t")[1] for line in open(f("tree-text.txt")).read().splitlines() if "\t" in line]
    check("Add/Remove Material 1" in captions, "the tree holds the feature (%s)" % captions)
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "select sphere 1", "rebuild",
                     "wait 300", "tree-model-save " + f("after.stl") + " " + OUTPUT,
                     "save-window-png " + f("add-remove-reopened.png")])
    keep_shots(f, ["add-remove-reopened.png"])
    if not check(os.path.exists(f("after.stl")), "the reopened output was saved"):
        return
    after = stl_vertices(f("after.stl"))
    same = len(after) == len(before) and all(math.dist(a, b) < 1e-4 for a, b in zip(after, before))
    check(same, "the reopened tree replays the one stroke to the same vertices (%d, %d corners)" %
          (len(after), len(before)))


def main():
    return main_in_work_folder("wb_add_remove_material_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
