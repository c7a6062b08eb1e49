#!/usr/bin/python3
"""End to end: the intersection cut's step vent in the real program, driven
by its test-only command script and by real X input (xdotool) on the X
server this test runs under.

The full-concha pair (a tube joined with a wide disc above it) is opened
and "Intersection Cut" picked from the Insert menu; the script hands the
form a materials file with one box step vent. From the top view turned
obliquely by a real right drag, a real click with Define down places the
step vent on the disc's top, then the tilt handle is dragged far out along
the vent's direction (the tilt stops at the item's 20 degrees) and the
direction handle a quarter round towards -z. The window is pictured, OK accepts and the
tree is saved. A second start opens the tree: the intersection cut reads
back the same step-vent fields.

Usage: spline_cut_b_step_vent_e2e.py PATH/TO/workbench
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "e2e"))
from editing_e2e import driven_starts, main_in_work_folder, shown_view_rect  # noqa: E402
from workbench_e2e import binary_stl, check, keep_shots, program_copy, wait_for, xdotool  # noqa: E402
from fillet_e2e import drag, read_point  # noqa: E402
from vent_e2e import revolve  # noqa: E402

# Where Define clicks: on the disc's top (y = 10), right of its centre.
CLICK = (10.23, 10.0, 0.37)

MATERIALS = """<?xml version="1.0" encoding="UTF-8"?>
<HearingInstrumentSystemMaterials version="1.0">
  <Object name="MainObject" type="THearingInstrumentMaterialsFile">
    <Object name="StepVents" type="TStepVentList">
      <List name="Items">
        <Object type="TStepVent">
          <Property name="Name" value="Box SV-BOX" />
          <Property name="Description" value="" />
          <Property name="Active" value="True" />
          <Property name="ID" value="SV-BOX" />
          <Property name="InRecycleBin" value="False" />
          <Object name="Geometry" type="TsvgtSVGeometryCADFileData">
            <Property name="FileName" value="%s" />
          </Object>
          <Property name="PlaneHeight" value="10.5" />
          <Property name="FilletRadius" value="0.2" />
          <Property name="MinTilt" value="-20" />
          <Property name="MaxTilt" value="20" />
          <Property name="MinYScale" value="0.5" />
          <Property name="MaxYScale" value="1.5" />
        </Object>
      </List>
    </Object>
  </Object>
</HearingInstrumentSystemMaterials>
"""


def revolve_about_y(profile):
    """Facets of a profile of (radius, height) revolved about y (the vent
    test's revolve about x with x and y swapped), wound outwards."""
    return outward([tuple((p[1], p[0], p[2]) for p in facet) for facet in revolve(profile)])


def box_facets(lo, hi):
    corner = [(hi[0] if i & 1 else lo[0], hi[1] if i & 2 else lo[1], hi[2] if i & 4 else lo[2]) for i in range(8)]
    faces = [(0, 2, 1), (1, 2, 3), (4, 5, 6), (5, 7, 6), (0, 1, 4), (1, 5, 4),
             (2, 6, 3), (3, 6, 7), (0, 4, 2), (2, 4, 6), (1, 3, 5), (3, 7, 5)]
    return [tuple(corner[i] for i in face) for face in faces]


def signed_volume(facets):
    return sum(a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]) for a, b, c in facets) / 6


def outward(facets):
    return facets if signed_volume(facets) > 0 else [(a, c, b) for a, b, c in facets]


def run(program, work):
    executable, environment, f = program_copy(program, work)
    profile = [(0, -20), (5, -20), (5, -12), (5, -6), (5, -3), (5, -1.5), (5, 0), (6.5, 0), (8, 0), (11, 0),
               (15, 0), (15, 10)] + [(15 - 0.5 * k, 10) for k in range(1, 29)] + [(0, 10)]
    open(f("joined.stl"), "wb").write(binary_stl(revolve_about_y(profile)))
    open(f("box-vent.stl"), "wb").write(binary_stl(outward(box_facets((-1, 0, -1), (1, 3, 1)))))
    open(f("materials.xml"), "w").write(MATERIALS % f("box-vent.stl"))
    for name in ("turned", "clicked", "tilted", "directed"):
        if os.path.exists(f(name)):
            os.remove(f(name))
    commands = ["open " + f("joined.stl"), "wait-view", "zoom-all", "menu-insert afOSplineCutB", "wait-splash",
                "wait 500", "spline-cut-b-materials " + f("materials.xml"), "toolbar-click btnTopView", "wait 1500",
                "view-rect " + f("view-rect.txt"), "wait-file " + f("turned"), "wait 500",
                "click BtnOstravaStepVentDefine",
                "view-point %s %r %r %r" % ((f("click.txt"),) + CLICK), "wait-file " + f("clicked"), "wait 500",
                "spline-cut-b-handle %s 3" % f("tilt.txt"), "wait-file " + f("tilted"), "wait 500",
                "spline-cut-b-handle %s 1" % f("turn.txt"), "wait-file " + f("directed"), "wait 500",
                "spline-cut-b-step-vent " + f("first.txt"),
                "save-window-png " + f("spline-cut-b-step-vent-window.png"),
                "ok", "wait 300", "tree-text " + f("items.txt"), "save-tree " + f("tree.qvm")]
    start = driven_starts(executable, environment, work, f)

    def drive(process):
        rect = shown_view_rect(f, process)
        if rect is None:
            return False
        # The form opens over the middle of the main window: out of the way.
        found = subprocess.run(["xdotool", "search", "--name", "^Intersection Cut$"], capture_output=True, text=True)
        for window in found.stdout.split():
            xdotool("windowmove", window, "0", "0")
        time.sleep(0.5)
        # A right drag downwards turns the top view so that the vent's axis
        # shows at a slant.
        left, top, width, height = rect
        cx, cy = left + width * 3 // 4, top + height // 2
        xdotool("mousemove", str(cx), str(cy))
        xdotool("mousedown", "3")
        for step in range(1, 13):
            xdotool("mousemove", str(cx), str(cy + step * 6))
            time.sleep(0.02)
        xdotool("mouseup", "3")
        open(f("turned"), "w").close()
        for name, after, is_drag in (("click.txt", "clicked", False), ("tilt.txt", "tilted", True),
                                     ("turn.txt", "directed", True)):
            if not check(wait_for(f(name), process), "the script gave " + name):
                return False
            time.sleep(0.3)
            values = read_point(f(name))
            if is_drag:
                drag(values[0:2], values[2:4])
            else:
                xdotool("mousemove", str(values[0]), str(values[1]))
                time.sleep(0.2)
                xdotool("click", "1")
            time.sleep(0.3)
            open(f(after), "w").close()
        return True

    start("first", commands, drive)
    keep_shots(f, ["spline-cut-b-step-vent-window.png"])
    if not check(os.path.exists(f("first.txt")), "the step-vent fields were written"):
        return
    first = open(f("first.txt")).read().split("\n")
    print("step vent: " + " | ".join(first))
    check(first[0] == "SV-BOX", "the box step vent is the chosen type (%s)" % first[0])
    placed, tilt, scale = first[1].split()
    check(placed == "1", "the click placed the step vent")
    check(abs(float(tilt) - 20) < 1e-3, "the tilt drag stopped at the item's 20 degrees (%s)" % tilt)
    position = [float(v) for v in first[2].split()]
    check(abs(position[1] - 10.5) < 1e-3, "the vent sits on the plane 10.5 up (%s)" % first[2])
    direction = [float(v) for v in first[3].split()]
    # The tilted axis turns with the direction, and handle 4 with it: the
    # turn ends short of the quarter.
    check(direction[0] < 0.5 and direction[2] < -0.8 and abs(direction[1]) < 1e-4,
          "the direction turned from +x towards -z in the plane (%s)" % first[3])
    items = [line.split("\t")[-1].strip() for line in open(f("items.txt")).read().splitlines()]
    name = next((i for i in items if i.startswith("Spline-CutB")), None)
    if not check(name is not None, "the tree holds the intersection cut (%s)" % items):
        return
    start("second", ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit " + name, "wait 300",
                     "spline-cut-b-step-vent " + f("second.txt"), "cancel"])
    if check(os.path.exists(f("second.txt")), "the reopened form's fields were written"):
        check(open(f("second.txt")).read().split("\n") == first,
              "the reopened tree gives the same step-vent fields (%s)" % open(f("second.txt")).read())


def main():
    return main_in_work_folder("wb_spline_cut_b_step_vent_e2e_", run)


if __name__ == "__main__":
    sys.exit(main())
