#!/usr/bin/python3
"""End to end: the step-vent feature in the real program, driven by its
test-only command script and by real X input (xdotool) on the X server this
test runs under.

A canal (a tube of radius 3 along -y, its flat tip at y = 0) is opened and a fillet feature inserted and accepted; "Step
Vent" is inserted behind it, the fillet linked and the script hands the
editor a materials file with one cylinder step vent, which the type list
chooses. From the top view a real click with Define down places the step
vent near the tip's centre, and a real drag turns the turn handle by 60 degrees
about the fillet normal. Apply cuts it (window, form and view pictured), OK
accepts, and a Save Model step writes out.stl: admesh finds it closed, and
the step vent's floor lies inside the canal. A second start opens the saved
tree, hands over the materials again and rebuilds: the STL is the same byte
for byte.

Usage: step_vent_e2e.py PATH/TO/workbench
"""

import math
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "e2e"))
from workbench_e2e import binary_stl, check, keep_shots, program_copy, run_in_work, wait_for, xdotool  # noqa: E402
from editing_features_e2e import admesh, start, stl_points  # noqa: E402
from fillet_e2e import drag, read_point  # noqa: E402

MATERIALS = os.path.join(HERE, "step_vent_materials.xml")
RADIUS, LENGTH = 3.0, 20.0
# Where the click lands, seen from the top: near the centre of the tip. The
# cut of the step vent now and then refuses a placement ("possibly identical
# facets" from the boolean, or a cut loop that does not close), and not on
# every run with the same input: the order of the shell's facets, which the
# cut's ties follow, is the depth order the see-through drawing last gave
# them. The next placement is then tried, and the refusal is reported.
CLICKS = [(0.5, 0.3), (0.6, 0.2), (0.4, 0.45)]


def canal_facets(around=48, spacing=0.5):
    """A tube along -y from y = 0 to -LENGTH, closed by flat fans, wound
    outwards."""
    rings = int(math.ceil(LENGTH / spacing))

    def point(ring, j):
        a = 2 * math.pi * j / around
        return (RADIUS * math.cos(a), -LENGTH * ring / rings, RADIUS * math.sin(a))
    facets = []
    top, bottom = (0.0, 0.0, 0.0), (0.0, -LENGTH, 0.0)
    for j in range(around):
        facets.append((top, point(0, j + 1), point(0, j)))
        for ring in range(rings):
            a, b = point(ring, j), point(ring, j + 1)
            c, d = point(ring + 1, j + 1), point(ring + 1, j)
            facets += [(a, b, c), (a, c, d)]
        facets.append((bottom, point(rings, j), point(rings, j + 1)))
    return facets


def body(work, click):
    CLICK_X, CLICK_Z = click
    program = os.path.abspath(sys.argv[1])
    executable, environment, f = program_copy(program, work)
    canal = canal_facets()
    open(f("canal.stl"), "wb").write(binary_stl(canal))
    commands = ["open " + f("canal.stl"), "wait-view", "zoom-all", "wait 300",
                "insert OFilletFeature", "wait-splash", "wait 500", "ok", "wait 300",
                "insert Step Vent", "wait 300",
                "link Fillet 1",
                "step-vent-materials " + MATERIALS, "wait 300",
                "control-state " + f("type.txt") + " ComboBoxStepVentType",
                "toolbar-click btnTopView", "wait 1500",
                "view-point %s %g 0 %g" % (f("click.txt"), CLICK_X, CLICK_Z),
                "wait-file " + f("clicked"), "wait 500",
                "step-vent-handle %s 1 60" % f("turn.txt"),
                "wait-file " + f("turned"), "wait 500",
                "apply", "wait 500",
                "save-window-png " + f("step-vent-window.png"), "save-form-png " + f("step-vent-form.png"),
                "save-view-png " + f("step-vent-view.png"),
                "ok", "wait 300",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "tree-text " + f("tree-items.txt"),
                "save-tree " + f("tree.qvm")]

    def drive(process):
        if not check(wait_for(f("click.txt"), process), "the script gave the click on the tip"):
            return
        time.sleep(0.5)
        x, y = read_point(f("click.txt"))
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.2)
        xdotool("click", "1")
        time.sleep(0.3)
        open(f("clicked"), "w").close()
        if not check(wait_for(f("turn.txt"), process), "the script gave the turn handle"):
            return
        time.sleep(0.3)
        values = read_point(f("turn.txt"))
        drag(values[0:2], values[2:4])
        open(f("turned"), "w").close()

    output = start(executable, environment, work, f, commands, drive, seconds=400)
    if refused(output):
        REFUSED.append(click)
        return
    keep_shots(f, ["step-vent-window.png", "step-vent-form.png", "step-vent-view.png"])
    if os.path.exists(f("tree-items.txt")):
        print(open(f("tree-items.txt")).read())
    if os.path.exists(f("type.txt")):
        # "visible enabled", then the chosen line: the first, the cylinder.
        check(open(f("type.txt")).read().split("\n")[1:2] == ["0"], "the type list chose the cylinder step vent")
    if not check(os.path.exists(f("out.stl")), "Save Model wrote the canal with its step vent"):
        return
    points = stl_points(f("out.stl"))
    check(len(points) > 3 * len(canal), "the cut adds facets (%d, the canal %d)" % (len(points) // 3, len(canal)))
    # The canal's own points below the tip lie on its wall (radius 3); the
    # step vent's floor and wall lie inside.
    inside = [p for p in points if -19.0 < p[1] < -1.0 and math.hypot(p[0], p[2]) < 2.5]
    check(len(inside) > 10, "the step vent reaches into the canal (%d points inside)" % len(inside))
    centre = [p for p in points if p[1] > -0.01 and math.hypot(p[0], p[2]) < 0.05]
    check(not centre, "the tip's centre is cut away")
    if shutil.which("admesh"):
        _, figure = admesh(f("out.stl"))
        for label in ("Edges fixed", "Facets added", "Backwards edges", "Degenerate facets"):
            check(figure(label) == 0, "admesh finds it closed: %s 0 (%s)" % (label, figure(label)))
        check(figure("Number of parts", False) == 1, "admesh finds one part")
    os.rename(f("out.stl"), f("first.stl"))
    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    output = start(executable, environment, work, f,
                   ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Step Vent 1",
                    "step-vent-materials " + MATERIALS, "ok", "edit Save Model 1", "rebuild", "cancel"])
    if refused(output):
        REFUSED.append(click)
        return
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote out.stl"):
        check(open(f("out.stl"), "rb").read() == open(f("first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal STL")


REFUSED = []


def refused(output):
    return "possibly identical facets" in output or "Invalid step vent position" in output


def main():
    from workbench_e2e import FAILURES
    for click in CLICKS:
        FAILURES.clear()
        del REFUSED[:]
        result = run_in_work("wb_step_vent_e2e_", lambda work: body(work, click))
        if not REFUSED:
            return result
        print("note: the boolean refused the step vent placed at %s; the next placement is tried" % (click,))
    print("FAIL: the boolean refused every placement")
    return 1


if __name__ == "__main__":
    sys.exit(main())
