#!/usr/bin/python3
"""End to end: a plane extraction in the real program (edition 0).

A finely meshed box is opened, the Geometric features folder and a plane
extraction are inserted, the face toward the viewer is picked with the plane
selection tool through a click in the view, Apply fits the plane and the
view is saved as a picture (a translucent plane with a black outline over
that face). The tree is saved, opened again, the plane rebuilt and the tree
saved again: both files are equal.

Usage: plane_extraction_e2e.py PATH/TO/workbench
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import binary_stl, check, program_copy, read_png, run_in_work  # noqa: E402


def box_facets(size, cells):
    """The closed box [-size/2, size/2]^3, each side cells x cells squares,
    facets wound outwards."""
    h, step = size / 2.0, size / cells
    facets = []
    # Each side: the fixed axis and its sign; the two running axes in the
    # order that winds it outwards.
    for axis, sign in ((0, 1), (0, -1), (1, 1), (1, -1), (2, 1), (2, -1)):
        u, v = [(1, 2), (2, 0), (0, 1)][axis]
        if sign < 0:
            u, v = v, u
        for a in range(cells):
            for b in range(cells):
                def corner(da, db):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = sign * h
                    p[u] = -h + (a + da) * step
                    p[v] = -h + (b + db) * step
                    return tuple(p)
                facets.append((corner(0, 0), corner(1, 0), corner(1, 1)))
                facets.append((corner(0, 0), corner(1, 1), corner(0, 1)))
    return facets


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_plane_extraction_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("box.stl"), "wb").write(binary_stl(box_facets(20.0, 8)))
    # The view's size first, for a click in its middle.
    start(executable, environment, work, f,
          ["open " + f("box.stl"), "wait-view", "wait-splash", "save-view-png " + f("probe.png")])
    if not check(os.path.exists(f("probe.png")), "the view was saved"):
        return
    width, height, before = read_png(f("probe.png"))
    start(executable, environment, work, f,
          ["open " + f("box.stl"), "wait-view", "wait-splash",
           "insert IPlaneExtract", "wait 300",
           "toolbar-click BtnOSelectionPlane", "wait 100",
           "view-click %d %d left" % (width // 2, height // 2), "wait 300",
           # Closed, the plane shows over the model node itself.
           "apply", "wait 500", "ok", "wait 300", "save-view-png " + f("plane.png"),
           # The folder's form has no buttons and stays the open form: it
           # comes after the plane.
           "insert NGeometricFeatures", "wait 300",
           "tree-text " + f("saved-tree.txt"), "save-tree " + f("first.qvm"), "close-all", "wait 300",
           "open-tree " + f("first.qvm"), "wait-view", "edit Plane 1", "wait 300", "rebuild",
           "wait 300", "ok", "wait 300", "save-tree " + f("second.qvm")])
    if not check(os.path.exists(f("plane.png")), "the view with the plane was saved"):
        return
    _, _, rows = read_png(f("plane.png"))
    # The face in the middle of the view is tinted toward the inspection
    # colour (32, 128, 128): less red than green and blue.
    r, g, b = rows[height // 2][width // 2]
    r0, g0, b0 = before[height // 2][width // 2]
    check(g - r > g0 - r0 + 10, "the face is covered by the translucent plane (%s, was %s)" % (
        (r, g, b), (r0, g0, b0)))
    dark = sum(1 for row in rows for p in row if max(p) < 40)
    dark0 = sum(1 for row in before for p in row if max(p) < 40)
    check(dark > dark0, "the plane's black outline is drawn (%d dark pixels, %d before)" % (dark, dark0))
    if check(os.path.exists(f("first.qvm")) and os.path.exists(f("second.qvm")), "both trees were saved"):
        check(open(f("first.qvm"), "rb").read() == open(f("second.qvm"), "rb").read(),
              "the tree saved again after reopening and rebuilding is the same file")


if __name__ == "__main__":
    sys.exit(main())
