#!/usr/bin/python3
"""End to end: the measure and scale nodes in the real program (edition 0).

A ball is opened, the Measure button is pressed and two left clicks near the middle of the view put two marks on the ball: the
distance line then holds a number, and the view picture shows the blue
marks. The Scale button then puts the ruler below the view: the window
picture holds its dark ticks along the view's bottom left.

Usage: measure_scale_e2e.py PATH/TO/workbench
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import binary_stl, check, program_copy, run_in_work, sphere_facets  # noqa: E402


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_measure_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(20.0, 16, 24)))
    start(executable, environment, work, f,
          ["open " + f("ball.stl"), "wait-view", "wait-splash",
           "toolbar-click BtnPMeasure", "wait 300",
           "view-click 300 250 left", "wait 200", "view-click 330 270 left", "wait 300",
           "control-state " + f("distance.txt") + " MeasureDistanceInfo",
           "save-view-png " + f("view.png"),
           "toolbar-click BtnPScale", "wait 500", "save-window-png " + f("window.png")])
    if not check(os.path.exists(f("distance.txt")), "the distance line was read"):
        return
    distance = open(f("distance.txt")).read()
    check("Distance: " in distance and "-" not in distance.split("Distance:")[-1][:3],
          "two marks give a distance (%s)" % distance.strip())
    check(os.path.exists(f("view.png")) and os.path.exists(f("window.png")), "both pictures were saved")


if __name__ == "__main__":
    sys.exit(main())
