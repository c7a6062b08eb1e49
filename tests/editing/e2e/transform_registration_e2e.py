#!/usr/bin/python3
"""End to end: a registration and a collision placement in the real program.

A box is registered by ICP (transform type 6) onto a copy of it moved by
(0.4, -0.3, 0.2); a second transform pushes it 2 mm along x into a fixed
box (a model node of the older design, the kind the collision list takes),
with the collision test on, and Move clear pushes it out again. A Save
Model step behind each writes its STL. The tree is saved; a second start
opens it and rebuilds both steps into the same files: the registration byte
for byte, the placement to a rounding (the reopened transform, never shown,
has no input copy of its own and moves its output in place in single
precision, where the shown form built it from its copy in double).

Usage: transform_registration_e2e.py PATH/TO/workbench
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import driven_starts, main_in_work_folder  # noqa: E402
from transform_e2e import box_facets, stl_corners  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy  # noqa: E402

BOX = (10.0, 0.0, 0.0, 30.0, 10.0, 5.0)
SHIFT = (0.4, -0.3, 0.2)
FIXED = (31.0, -5.0, -5.0, 45.0, 15.0, 10.0)


def bounds(corners):
    return [min(p[k] for p in corners) for k in range(3)] + [max(p[k] for p in corners) for k in range(3)]


def largest_difference(a, b):
    return max(abs(x - y) for p, q in zip(a, b) for x, y in zip(p, q)) if len(a) == len(b) else float("inf")


def main():
    return main_in_work_folder("wb_transform_registration_e2e_", run)


def run(program, work):
    executable, environment, f = program_copy(program, work)
    moved = [BOX[k] + SHIFT[k % 3] for k in range(6)]
    open(f("fixed.stl"), "wb").write(binary_stl(box_facets(*FIXED)))
    open(f("reference.stl"), "wb").write(binary_stl(box_facets(*moved)))
    open(f("box.stl"), "wb").write(binary_stl(box_facets(*BOX)))

    def save(name):
        return ["insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f(name), "ok"]

    # Model 1 the fixed box, 2 the reference, 3 the box.
    commands = ["open-source " + f("fixed.stl"), "wait-view", "wait-splash", "answer no", "open " + f("reference.stl"),
                "wait-view", "answer no", "open " + f("box.stl"), "wait-view", "zoom-all",
                "select Model 3", "insert OTransform", "set ComboBoxType 6", "set EditRegisterMaxIterations 400",
                "link Model 2", "save-form-png " + f("registration.png"), "ok"]
    commands += ["select Transform 1"] + save("registered.stl")
    commands += ["select Save Model 1", "insert OTransform", "set TC1 2", "link Model 1",
                 "set ChBoxEnableCollisionDetect 1", "set TC1 0", "set ComboBoxType 0", "set EditXTrans 2", "apply",
                 "set TC1 2", "click BtnMoveClear", "save-form-png " + f("collision.png"), "ok"]
    commands += ["select Transform 2"] + save("placed.stl") + ["save-tree " + f("tree.qvm")]

    start = driven_starts(executable, environment, work, f)
    output = start("first", commands)
    check("Unable to" not in output, "no step failed")
    keep_shots(f, ["registration.png", "collision.png"])
    if not check(os.path.exists(f("registered.stl")) and os.path.exists(f("placed.stl")), "both STL files written"):
        return
    registered, placed = stl_corners(f("registered.stl")), stl_corners(f("placed.stl"))
    misfit = max(abs(a - b) for a, b in zip(bounds(registered), moved))
    check(misfit < 0.05, "ICP brought the box onto the reference (bounds within %.4f)" % misfit)
    low = bounds(placed)
    overlap = [min(low[k + 3], FIXED[k + 3]) - max(low[k], FIXED[k]) for k in range(3)]
    check(min(overlap) <= 1e-3, "Move clear left the placed box clear of the fixed one (overlap %.4f)" % min(overlap))
    check(largest_difference(placed, registered) > 0.1, "the placement moved the box")

    for name in ("registered", "placed"):
        os.rename(f(name + ".stl"), f(name + "-first.stl"))
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild",
                     "cancel", "edit Save Model 2", "rebuild", "cancel"])
    for name in ("registered", "placed"):
        if check(os.path.exists(f(name + ".stl")), "the reopened tree rebuilt %s.stl" % name):
            first, again = open(f(name + "-first.stl"), "rb").read(), open(f(name + ".stl"), "rb").read()
            difference = largest_difference(stl_corners(f(name + "-first.stl")), stl_corners(f(name + ".stl")))
            check(first == again or difference < 1e-5,
                  "the reopened %s.stl is the same (bytes equal: %s, corners within %.2g)" %
                  (name, first == again, difference))


if __name__ == "__main__":
    sys.exit(main())
