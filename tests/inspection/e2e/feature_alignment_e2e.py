#!/usr/bin/python3
"""End to end: a feature alignment in the real program (edition 0).

Two copies of a box are opened, the second moved aside; each shows three of
its faces to the viewer. Three plane extractions are picked on each box (a
click on each face with the plane selection tool), and a feature alignment
of the moved box is linked to the six planes in pairs. Apply puts the moved
box onto the first: its place in the view is empty then, the first box still
drawn. The tree is saved, opened again and rebuilt, planes first, and saved
again: both files are equal.

Usage: feature_alignment_e2e.py PATH/TO/workbench
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, HERE)
from editing_features_e2e import start  # noqa: E402
from plane_extraction_e2e import box_facets  # noqa: E402
from workbench_e2e import binary_stl, check, program_copy, read_png, run_in_work  # noqa: E402

SHIFT = (40.0, 5.0, 0.0)


def turn(p):
    """The box turned so that its (-1, 1, 1) corner faces +z: three faces
    (-x, +y, +z) to a viewer on the z axis."""
    x, y, z = p
    # About z by -45 degrees, then about x by the angle that lifts the
    # diagonal onto z.
    c, s = math.cos(-math.pi / 4), math.sin(-math.pi / 4)
    x, y = c * x - s * y, s * x + c * y
    a = math.atan2(math.sqrt(2.0), 1.0)
    c, s = math.cos(a), math.sin(a)
    y, z = c * y - s * z, s * y + c * z
    return (x, y, z)


def moved(p, shift):
    return tuple(p[i] + shift[i] for i in range(3))


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_feature_alignment_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    facets = box_facets(20.0, 8)
    open(f("first.stl"), "wb").write(binary_stl([tuple(turn(p) for p in t) for t in facets]))
    open(f("second.stl"), "wb").write(binary_stl([tuple(moved(turn(p), SHIFT) for p in t) for t in facets]))
    # A cell's middle on each face: the faces' centres are mesh vertices.
    centres = [turn(c) for c in ((-10.0, 1.25, 1.25), (1.25, 10.0, 1.25), (1.25, 1.25, 10.0))]
    points = []
    for shift in ((0.0, 0.0, 0.0), SHIFT):
        points += [moved(c, shift) for c in centres]
    probes = ["view-rect " + f("rect.txt")]
    for k, p in enumerate(points):
        probes.append("view-point %s %f %f %f" % (f("point-%d.txt" % k), p[0], p[1], p[2]))
    # Where the face centres show while an extraction form is open.
    opening = ["open " + f("first.stl"), "open " + f("second.stl"), "wait-view", "wait-splash", "zoom-all",
               "wait 300"]
    start(executable, environment, work, f,
          opening + ["select Model 1", "insert IPlaneExtract", "wait 300"] + probes +
          ["save-view-png " + f("probe.png")])
    rect = [int(v) for v in open(f("rect.txt")).read().split()]
    clicks = []
    for k in range(6):
        x, y = [int(v) for v in open(f("point-%d.txt" % k)).read().split()]
        clicks.append((x - rect[0], y - rect[1]))
    # Three planes on each box, the model node chosen first.
    picks = []
    for k, (x, y) in enumerate(clicks):
        picks += ["select Model %d" % (1 + k // 3), "insert IPlaneExtract", "wait 300"]
        # The tool stays chosen from one form to the next: a second click
        # would put it down.
        if k == 0:
            picks += ["toolbar-click BtnOSelectionPlane", "wait 100"]
        picks += ["view-click %d %d left" % (x, y), "wait 300", "apply", "wait 300", "ok", "wait 300"]
    # The alignment moves the second box: own planes 4 to 6, targets 1 to 3,
    # offered pair by pair.
    links = []
    for k in range(3):
        links += ["link Plane %d" % (4 + k), "link Plane %d" % (1 + k)]
    rebuilds = []
    for k in range(6):
        rebuilds += ["edit Plane %d" % (1 + k), "wait 300", "rebuild", "wait 300", "ok", "wait 300"]
    start(executable, environment, work, f,
          opening + picks + ["select Model 2", "insert IFeatureAlign", "wait 300"] + links +
          ["apply", "wait 500", "save-view-png " + f("aligned.png"), "ok", "wait 300",
           "save-tree " + f("first.qvm"), "close-all", "wait 300",
           "open-tree " + f("first.qvm"), "wait-view"] + rebuilds +
          ["edit Feature align 1", "wait 300", "rebuild", "wait 300", "ok", "wait 300",
           "save-tree " + f("second.qvm")])
    _, _, before = read_png(f("probe.png"))
    if not check(os.path.exists(f("aligned.png")), "the aligned view was saved"):
        return
    _, _, after = read_png(f("aligned.png"))
    background = after[5][5]

    def near(p, q):
        return max(abs(p[i] - q[i]) for i in range(3)) < 12

    for k, (x, y) in enumerate(clicks):
        if k < 3:
            check(not near(after[y][x], background), "the first box is still drawn at its face %d" % k)
        else:
            check(not near(before[y][x], background) and near(after[y][x], background),
                  "the moved box left its place at its face %d (%s, was %s)" % (k - 3, after[y][x], before[y][x]))
    if check(os.path.exists(f("first.qvm")) and os.path.exists(f("second.qvm")), "both trees were saved"):
        check(open(f("first.qvm"), "rb").read() == open(f("second.qvm"), "rb").read(),
              "the tree saved again after reopening and rebuilding is the same file")


if __name__ == "__main__":
    sys.exit(main())
