#!/usr/bin/python3
"""End to end: the cross section and the 3-D distance in the real program
(edition 0), driven by its test-only command script.

A ball is opened and a first run asks where the view shows the target
points on its surface. The second run inserts "Cross Section" and clicks
three points on the ball: the view shows the translucent disc and, at its
bottom right, the 2-D window with the section's circle; two clicks in the
window measure on the circle and change the window's picture (the "mm"
label and the measuring line). It then inserts "3D Distance" and clicks two
more points: the editor's label shows their distance, within two pixels'
world size of numpy's distance of the two target points.

Usage: inspection_objects_e2e.py PATH/TO/workbench
"""

import math
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from workbench_e2e import (binary_stl, check, keep_shots, read_png, read_rect, run_in_work, sphere_facets,  # noqa: E402
                          view_point_asks, wait_for, xdotool)

RADIUS = 10.0


def on_ball(x, y):
    return (x, y, math.sqrt(RADIUS * RADIUS - x * x - y * y))


SLICE_POINTS = [on_ball(-5, -3), on_ball(3, -4), on_ball(0, 5)]
DISTANCE_POINTS = [on_ball(-4, 2), on_ball(3, -1)]
UNIT = (RADIUS, 0, 0)


def numpy_distance(a, b):
    out = subprocess.run(["/usr/bin/python3", "-c",
                          "import sys, numpy as np; a = np.array(sys.argv[1:4], float); b = np.array(sys.argv[4:7], float);"
                          " print(np.linalg.norm(a - b))"] + ["%.6f" % v for v in a + b],
                         capture_output=True, text=True)
    return float(out.stdout)


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_inspection_objects_e2e_", lambda work: run(program, work))


def run(program, work):
    from workbench_e2e import program_copy
    executable, environment, f = program_copy(program, work)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(RADIUS, 48, 96)))
    opening = ["open " + f("ball.stl"), "wait-view", "wait-splash", "zoom-all", "wait 300"]

    # Where the view shows the targets (screen pixels), and the view itself.
    targets = SLICE_POINTS + DISTANCE_POINTS + [(0, 0, 0), UNIT]
    start(executable, environment, work, f, opening + view_point_asks(f, targets))
    if not check(all(os.path.exists(f("point%d.txt" % i)) for i in range(len(targets))), "the targets were placed"):
        return
    left, top, width, height = read_rect(f("view.txt"))
    screen = [[int(v) for v in open(f("point%d.txt" % i)).read().split()] for i in range(len(targets))]
    local = [(x - left, y - top) for x, y in screen]
    pixel = RADIUS / math.hypot(screen[-1][0] - screen[-2][0], screen[-1][1] - screen[-2][1])

    def click(at):
        return ["view-click %d %d left" % at, "wait 200"]

    # The 2-D window: 0.35 x 0.8 of the view at its bottom right.
    window_w, window_h = round(0.35 * width), round(0.8 * height)
    window_left, window_top = width - window_w - 2, height - window_h - 2
    commands = opening + ["insert Cross Section", "wait 500"]
    for at in local[0:3]:
        commands += click(at)
    commands += ["wait 300", "save-view-png " + f("slice.png"), "view-rect " + f("sliced.txt"),
                 "wait-file " + f("measure-clicked"), "wait 500", "save-view-png " + f("measured.png"), "ok",
                 "wait 300",
                 "insert 3D Distance", "wait 500"]
    for at in local[3:5]:
        commands += click(at)
    commands += ["wait 300", "control-state " + f("distance.txt") + " LabelDistance",
                 "save-view-png " + f("distance.png")]
    ball = local[-2]
    ball_radius = math.hypot(local[-1][0] - ball[0], local[-1][1] - ball[1])

    def on_circle(rows):
        """The section's circle about the window's middle (the ball, which
        shows through the panel, left out): its leftmost and rightmost dark
        pixels, view pixels."""
        cx, cy = window_left + window_w // 2, window_top + window_h // 2
        dark = [(x, y) for y in range(cy - 55, cy + 55) for x in range(cx - 45, cx + 45)
                if max(rows[y][x]) < 160 and math.hypot(x - ball[0], y - ball[1]) > ball_radius + 3]
        if not dark:
            return None
        return min(dark), max(dark)

    def drive(process):
        # The window's picture tells where the circle is; two real clicks
        # on it measure.
        if not check(wait_for(f("sliced.txt"), process, 240), "the script pictured the cross section"):
            return
        ends = on_circle(read_png(f("slice.png"))[2])
        if check(ends is not None, "the circle was found in the window"):
            # The first click on the program's window only activates it.
            for x, y in ((20, 20),) + ends:
                xdotool("mousemove", str(left + x), str(top + y))
                time.sleep(0.3)
                xdotool("click", "1")
                time.sleep(0.5)
        open(f("measure-clicked"), "w").close()

    start(executable, environment, work, f, commands, drive)
    keep_shots(f, ["slice.png", "measured.png", "distance.png"])

    if check(os.path.exists(f("slice.png")), "the cross section was pictured"):
        w, h, rows = read_png(f("slice.png"))
        teal = sum(1 for y in range(0, h // 2, 2) for x in range(0, w // 2, 2)
                   if rows[y][x][1] > rows[y][x][0] + 30 and rows[y][x][2] > rows[y][x][0] + 15)
        check(teal > 200, "the translucent disc tints the view (%d pixels)" % teal)
        box = [(x, y) for y in range(window_top + 20, window_top + window_h - 4)
               for x in range(window_left + 4, window_left + window_w - 4)]
        grey = sum(1 for x, y in box if max(rows[y][x]) - min(rows[y][x]) < 30 and 150 < rows[y][x][0] < 245)
        check(grey > len(box) // 2, "the 2-D window stands at the bottom right (%d of %d)" % (grey, len(box)))
        # The section's circle: pixels on the panel far from its grey.
        ring = sum(1 for x, y in box if max(rows[y][x]) - min(rows[y][x]) > 60 or max(rows[y][x]) < 100)
        check(ring > 100, "the section's circle shows in the window (%d pixels)" % ring)
        if check(os.path.exists(f("measured.png")), "the measure was pictured"):
            _, _, after = read_png(f("measured.png"))
            changed = sum(1 for x, y in box if sum(abs(a - b) for a, b in zip(rows[y][x], after[y][x])) > 90)
            check(changed > 40, "two clicks in the window add the measuring line and label (%d pixels)" % changed)

    if not check(os.path.exists(f("distance.txt")), "the distance label was read"):
        return
    text = open(f("distance.txt")).read()
    found = re.search(r"Distance (\d+\.\d\d) mm", text)
    if not check(found is not None, "the label shows a distance with two decimals (%r)" % text.strip()):
        return
    shown = float(found.group(1))
    wanted = numpy_distance(DISTANCE_POINTS[0], DISTANCE_POINTS[1])
    check(abs(shown - wanted) <= 2 * pixel + 0.005,
          "the distance %.2f is numpy's %.3f within two pixels (%.3f)" % (shown, wanted, 2 * pixel))


if __name__ == "__main__":
    sys.exit(main())
