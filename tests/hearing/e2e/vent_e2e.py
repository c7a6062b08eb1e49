#!/usr/bin/python3
"""End to end: the vent form in the real program, driven by its test-only
command script and by real X input (xdotool) on the X server this test runs
under.

A thick-walled cup (wall 1.5 mm, lying along x, its wall towards the
viewer) and its outer solid are opened as sources; "Vent" is picked from
the Insert menu behind the cup, the outer solid dropped on the form as its
reference model, four markers clicked on the wall and a double click on the
last spot finishes the path; Apply drills the channel. The form stands over
the view's top left corner, so the markers lie on the cup's half right of it
and the test checks that no click lands on the form (a click there is lost,
and one on its combo box opens a list that swallows the next click too). The window and the
form are pictured, OK accepts and the tree is saved. A second start opens
the tree and rebuilds it: the same model nodes with the same facet and
vertex counts.

Usage: vent_e2e.py PATH/TO/workbench
"""

import math
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, wait_for, xdotool  # noqa: E402

RADIUS, HEIGHT, WALL, SEGMENTS = 10.0, 24.0, 1.5, 96
SPOTS = [(h, 0.0, RADIUS) for h in (10.0, 13.0, 16.0, 19.0)]


def dense(corners, step=0.5):
    out = [corners[0]]
    for (r0, z0), (r1, z1) in zip(corners, corners[1:]):
        pieces = max(1, int(math.ceil(math.hypot(r1 - r0, z1 - z0) / step)))
        out += [(r0 + (r1 - r0) * k / pieces, z0 + (z1 - z0) * k / pieces) for k in range(1, pieces + 1)]
    return out


def revolve(profile):
    """Facets of the profile (r, h) turned about the x axis, wound outwards;
    profile points on the axis are poles."""
    rings = []
    for r, h in profile:
        if r == 0:
            rings.append([(h, 0.0, 0.0)])
        else:
            rings.append([(h, r * math.cos(2 * math.pi * k / SEGMENTS), r * math.sin(2 * math.pi * k / SEGMENTS))
                          for k in range(SEGMENTS)])
    facets = []
    for a, b in zip(rings, rings[1:]):
        for k in range(SEGMENTS):
            l = (k + 1) % SEGMENTS
            if len(a) == 1:
                facets.append((a[0], b[l], b[k]))
            elif len(b) == 1:
                facets.append((a[k], a[l], b[0]))
            else:
                facets += [(a[k], b[l], b[k]), (a[k], a[l], b[l])]
    return facets


def window_rect(name):
    """(left, top, width, height) of the shown top-level window with that
    title; None when there is none."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                           stdout=subprocess.PIPE).stdout.decode().split()
    if not found:
        return None
    out = subprocess.run(["xdotool", "getwindowgeometry", found[0]], check=True,
                         stdout=subprocess.PIPE).stdout.decode("utf-8", "replace")
    match = re.search(r"Position: (-?\d+),(-?\d+).*Geometry: (\d+)x(\d+)", out, re.S)
    return [int(v) for v in match.groups()] if match else None


def inside(rect, x, y):
    return rect[0] <= x < rect[0] + rect[2] and rect[1] <= y < rect[1] + rect[3]


def models(path):
    return [tuple(line.split("\t")) for line in open(path).read().splitlines() if "\t" in line]


def run(program, work):
    executable, environment, f = program_copy(program, work)
    inner = RADIUS - WALL
    open(f("cup.stl"), "wb").write(binary_stl(revolve(dense(
        [(0, 0), (RADIUS, 0), (RADIUS, HEIGHT), (inner, HEIGHT), (inner, WALL), (0, WALL)]))))
    open(f("reference.stl"), "wb").write(binary_stl(revolve(dense(
        [(0, 0), (RADIUS, 0), (RADIUS, HEIGHT), (0, HEIGHT)]))))
    # Model 1 the outer solid, Model 2 the cup.
    commands = ["open-source " + f("reference.stl"), "wait-view", "wait-splash", "answer no",
                "open-source " + f("cup.stl"), "wait-view", "zoom-all", "select Model 2", "menu-insert afOVent",
                "wait 500", "set EditVentInnerDiameter 0.8", "set EditVentOuterDiameter 2",
                "set EditVentInnerOffsetFromSurface -0.75", "set EditVentOuterOffsetFromSurface -0.75",
                "set ChBoxFilletEnd 0", "set TC1 2", "link Model 1", "set TC1 0", "wait 300"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    commands += ["view-rect " + f("view-rect.txt")]
    # Four clicks, then a double click on the last spot.
    for k in range(len(SPOTS) + 1):
        commands += ["wait-file " + f("step%d" % k), "wait 300", "view-rect " + f("done%d" % k)]
    commands += ["apply", "wait 500", "save-window-png " + f("vent-window.png"), "save-form-png " + f("vent-form.png"),
                 "ok", "wait 300", "tree-models " + f("first.txt"), "tree-text " + f("items.txt"),
                 "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def drive(process):
        view = shown_view_rect(f, process)
        if view is None:
            return False
        spots = [[int(v) for v in open(f("spot%d.txt" % k)).read().split()] for k in range(len(SPOTS))]
        form = window_rect("Vent")
        if not check(form is not None and all(inside(view, x, y) and not inside(form, x, y) for x, y in spots),
                     "every spot lies in the view (%s), clear of the form (%s): %s" % (view, form, spots)):
            return False
        for k in range(len(SPOTS) + 1):
            x, y = spots[min(k, len(SPOTS) - 1)]
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.3)
            if k < len(SPOTS) - 1:
                xdotool("click", "1")
            elif k == len(SPOTS) - 1:
                xdotool("click", "--repeat", "2", "--delay", "60", "1")
            time.sleep(0.3)
            open(f("step%d" % k), "w").close()
            if not wait_for(f("done%d" % k), process):
                return False
        return True

    start("first", commands, drive)
    keep_shots(f, ["vent-window.png", "vent-form.png"])
    if not check(os.path.exists(f("first.txt")), "the tree's models were listed"):
        return
    first = models(f("first.txt"))
    cup = [m for m in first if m[0] == "Model 2"]
    vented = first[-1] if first else None
    check(vented is not None and cup and vented != cup[0] and int(vented[2]) > int(cup[0][2]),
          "the vent's output has more facets than the cup (%s)" % first)
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "select Model 2", "rebuild",
                     "wait 500", "tree-models " + f("second.txt")])
    if not check(os.path.exists(f("second.txt")), "the reopened tree's models were listed"):
        return
    check(models(f("second.txt")) == first, "the reopened tree gives the same facet and vertex counts (%s)" %
          models(f("second.txt")))


def main():
    return main_in_work_folder("wb_vent_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
