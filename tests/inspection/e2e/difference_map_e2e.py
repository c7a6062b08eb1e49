#!/usr/bin/python3
"""End to end: a difference map in the real program (edition 0).

Two spheres of radii 10 and 10.2 are opened as input and reference, a
difference map is inserted behind the input and linked to the reference,
Apply computes it: the view shows the input sphere in the colour of -0.2
(on the blue side of the scale) and the colour-map window beside the main
window shows its value labels. Docked into the view, the scale stands at the
view's right edge. The pictures are kept in the work folder.

Usage: difference_map_e2e.py PATH/TO/workbench
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import (binary_stl, check, keep_shots, near, program_copy, read_png,  # noqa: E402
                          run_in_work, sphere_facets)


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_difference_map_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("reference.stl"), "wb").write(binary_stl(sphere_facets(10.2, 40, 80)))
    open(f("input.stl"), "wb").write(binary_stl(sphere_facets(10.0, 40, 80)))
    start(executable, environment, work, f,
          ["new-document", "wait-view", "wait-splash", "open-source " + f("reference.stl"), "wait 300",
           "open-source " + f("input.stl"), "wait 300",
           # The reference is the first model node, the input the second.
           "zoom-all", "save-view-png " + f("before.png"), "select Model 2",
           "insert IDifferenceMap", "wait 300", "link Model 1", "set ChBoxAutoScale 0", "apply", "wait 800",
           # The larger reference would hide the input.
           "shown Model 1 0", "wait 300",
           "save-view-png " + f("map.png"), "save-top-png ColorMapForm " + f("colormap.png"),
           "color-scale-in-view", "wait 300", "save-view-png " + f("inview.png")])
    keep_shots(f, ["map.png", "colormap.png", "inview.png"])
    if not check(all(os.path.exists(f(n)) for n in ("map.png", "colormap.png", "inview.png")),
                 "the pictures were saved"):
        return
    width, height, rows = read_png(f("map.png"))
    r, g, b = rows[height // 2][width // 2]
    check(b > r + 60 and g > r + 60, "the input shows in the colour of -0.2 (%s)" % ((r, g, b),))

    def scale_red(picture):
        # The colour above the range, at the scale's top.
        return sum(1 for row in picture for p in row if near(p, (79, 0, 0), 6))

    check(scale_red(rows) == 0, "no scale in the view before it is docked")
    _, _, docked = read_png(f("inview.png"))
    right = sum(1 for row in docked for p in row[width - 140:width - 20] if near(p, (79, 0, 0), 6))
    check(right > 50 and right == scale_red(docked), "the docked scale stands at the view's right edge (%d)" % right)
    mw, mh, window = read_png(f("colormap.png"))
    labels = sum(1 for row in window for p in row[70:] if max(p) < 60)
    check(labels > 100, "the colour-map window shows its value labels (%d dark pixels)" % labels)


if __name__ == "__main__":
    sys.exit(main())
