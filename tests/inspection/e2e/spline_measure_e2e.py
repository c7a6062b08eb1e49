#!/usr/bin/python3
"""End to end: the spline measure in the real program (edition 0).

A ball of radius 20 is opened, the Splines toolbar's spline measure is
pressed, three clicks put control points on the ball and a double click (whose
first press is a fourth point) makes the curve: the length shown is that of a
curve over the ball, less than half its girth, and the view shows the green
tube over the surface with its points.

Usage: spline_measure_e2e.py PATH/TO/workbench
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import binary_stl, check, program_copy, read_png, run_in_work, sphere_facets  # noqa: E402


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_spline_measure_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(20.0, 16, 24)))
    start(executable, environment, work, f,
          ["wait-activation", "open " + f("ball.stl"), "wait-view", "wait-splash",
           "toolbar-click BtnOSplineMeasure", "wait 300",
           "view-click 300 250 left", "wait 100", "view-click 360 260 left", "wait 100",
           "view-click 380 320 left", "wait 100", "view-click 500 300 left double", "wait 300",
           "control-state " + f("length.txt") + " LabelLength",
           "save-view-png " + f("view.png"), "save-form-png " + f("form.png")])
    if not check(os.path.exists(f("length.txt")), "the length was read"):
        return
    text = open(f("length.txt")).read().strip().splitlines()[-1]
    found = re.match(r"\s*([0-9.]+) mm\.$", text)
    if not check(found is not None, "the length reads in millimetres (%s)" % text):
        return
    length = float(found.group(1))
    check(0 < length < 3.15 * 20, "a curve over the ball (%.2f mm)" % length)
    if check(os.path.exists(f("view.png")), "the view was saved"):
        _, _, rows = read_png(f("view.png"))
        green = sum(1 for row in rows for (r, g, b) in row if g > r + 40 and g > b + 40)
        check(green > 20, "the green tube is drawn (%d pixels)" % green)


if __name__ == "__main__":
    sys.exit(main())
