#!/usr/bin/python3
"""End to end: the vent feature ("Vent" of the shell-modelling features) in
the real program, driven by its test-only command script and by real X input
(xdotool) on the X server this test runs under.

A solid canal (a tube of radius 3 along x, 40 long) is opened, the vent feature
inserted behind it and the script hands the editor a materials file with
one standard vent, which the combo box chooses. From the front view four
real clicks on the canal's face and a double click on the last spot enter
the vent spline; Preview shows the channel coloured by its distance to the
surface (window and form pictured), "Solid" is checked, Apply cuts it, OK
accepts and a Save Model step writes out.stl. A second start opens the
saved tree, hands over the materials again and rebuilds: the STL is the
same byte for byte.

Usage: vent_feature_e2e.py PATH/TO/workbench
"""

import math
import os
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "e2e"))
from workbench_e2e import binary_stl, check, keep_shots, program_copy, run_in_work, wait_for, xdotool  # noqa: E402
from editing_features_e2e import start, stl_points  # noqa: E402
from fillet_e2e import read_point  # noqa: E402

MATERIALS = os.path.join(HERE, "vent_feature_materials.xml")
RADIUS, LENGTH = 3.0, 40.0
# On the canal's face towards the viewer, on its far end so that the editor
# (top left of the view) does not cover them; the chord from the first to
# the last runs through the canal.
SPOTS = [(27.0, -2.6, 1.5), (29.5, -1.5, 2.598), (32.0, 1.5, 2.598), (34.5, 2.6, 1.5)]


def canal_facets(around=64, spacing=0.5):
    """A tube along x from 0 to LENGTH, closed by flat fans, wound outwards."""
    rings = int(math.ceil(LENGTH / spacing))

    def point(ring, j):
        a = 2 * math.pi * j / around
        # The tube along -y turned a quarter about z: x = -y, y = x.
        return (LENGTH * ring / rings, RADIUS * math.cos(a), RADIUS * math.sin(a))
    facets = []
    top, bottom = (0.0, 0.0, 0.0), (LENGTH, 0.0, 0.0)
    for j in range(around):
        facets.append((top, point(0, j + 1), point(0, j)))
        for ring in range(rings):
            a, b = point(ring, j), point(ring, j + 1)
            c, d = point(ring + 1, j + 1), point(ring + 1, j)
            facets += [(a, b, c), (a, c, d)]
        facets.append((bottom, point(rings, j), point(rings, j + 1)))
    return facets


def body(work):
    program = os.path.abspath(sys.argv[1])
    executable, environment, f = program_copy(program, work)
    canal = canal_facets()
    open(f("canal.stl"), "wb").write(binary_stl(canal))
    commands = ["open " + f("canal.stl"), "wait-view", "zoom-all", "wait 300",
                "insert OVentFeature", "wait 300",
                "vent-materials " + MATERIALS, "wait 300",
                "set ComboBoxVentName 1", "wait 300",
                "control-state " + f("name.txt") + " ComboBoxVentName",
                "toolbar-click btnFrontView", "wait 1500"]
    commands += ["view-point %s %r %r %r" % ((f("spot%d.txt" % k),) + p) for k, p in enumerate(SPOTS)]
    for k in range(len(SPOTS)):
        commands += ["wait-file " + f("step%d" % k), "wait 300", "view-rect " + f("done%d" % k)]
    commands += ["click BtnPreview", "wait 1000",
                 "save-window-png " + f("vent-preview-window.png"), "save-form-png " + f("vent-form.png"),
                 "set ChBoxSolidModel 1", "apply", "wait 500",
                 "save-window-png " + f("vent-window.png"),
                 "ok", "wait 300",
                 "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                 "tree-text " + f("tree-items.txt"),
                 "save-tree " + f("tree.qvm")]

    def drive(process):
        for k in range(len(SPOTS)):
            if not check(wait_for(f("spot%d.txt" % k), process), "the script gave spot %d" % k):
                return
        time.sleep(0.5)
        for k in range(len(SPOTS)):
            x, y = read_point(f("spot%d.txt" % k))
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.3)
            if k < len(SPOTS) - 1:
                xdotool("click", "1")
            else:
                xdotool("click", "1")
                time.sleep(0.4)
                xdotool("click", "--repeat", "2", "--delay", "60", "1")
            time.sleep(0.3)
            open(f("step%d" % k), "w").close()
            if not wait_for(f("done%d" % k), process):
                return

    start(executable, environment, work, f, commands, drive, seconds=400)
    keep_shots(f, ["vent-preview-window.png", "vent-form.png", "vent-window.png"])
    if os.path.exists(f("tree-items.txt")):
        print(open(f("tree-items.txt")).read())
    if os.path.exists(f("name.txt")):
        check(open(f("name.txt")).read().split("\n")[1:2] == ["1"], "the combo box chose the vent")
    if not check(os.path.exists(f("out.stl")), "Save Model wrote the canal with its vent"):
        return
    points = stl_points(f("out.stl"))
    check(len(points) > 3 * len(canal), "the vent adds facets (%d, the canal %d)" % (len(points) // 3, len(canal)))
    inside = [p for p in points if 28.0 < p[0] < 33.5 and math.hypot(p[1], p[2]) < 2.0]
    check(len(inside) > 10, "the channel runs through the canal (%d points inside)" % len(inside))
    os.rename(f("out.stl"), f("first.stl"))
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    start(executable, environment, work, f,
          ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Vent 1",
           "vent-materials " + MATERIALS, "wait 300",
           "control-state " + f("name2.txt") + " ComboBoxVentName", "apply", "wait 500", "ok", "wait 300",
           "edit Save Model 1", "rebuild", "cancel"])
    if os.path.exists(f("name2.txt")):
        check(open(f("name2.txt")).read().split("\n")[1:2] == ["1"], "the reopened editor shows the stored vent")
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote out.stl"):
        check(open(f("out.stl"), "rb").read() == open(f("first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal STL")


def main():
    return run_in_work("wb_vent_feature_e2e_", body)


if __name__ == "__main__":
    sys.exit(main())
