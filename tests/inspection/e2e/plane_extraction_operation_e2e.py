#!/usr/bin/python3
"""End to end: the plane, line and hole operation in the real program
(edition 0).

A finely meshed box is opened; a selection operation picks the face toward
the viewer with the plane selection tool, and the plane-extraction operation
inserted after it fits "Use selected only" to that face on Apply: its
maximum distance reads 0.000 and the view shows the red fan over the face.
After OK nothing of the result is drawn any more.

Usage: plane_extraction_operation_e2e.py PATH/TO/workbench
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
from editing_features_e2e import start  # noqa: E402
from plane_extraction_e2e import box_facets  # noqa: E402
from workbench_e2e import binary_stl, check, program_copy, read_png, run_in_work  # noqa: E402


def main():
    program = os.path.abspath(sys.argv[1])
    return run_in_work("wb_plane_operation_e2e_", lambda work: run(program, work))


def run(program, work):
    executable, environment, f = program_copy(program, work)
    open(f("box.stl"), "wb").write(binary_stl(box_facets(20.0, 8)))
    start(executable, environment, work, f,
          ["open " + f("box.stl"), "wait-view", "wait-splash", "save-view-png " + f("probe.png")])
    if not check(os.path.exists(f("probe.png")), "the view was saved"):
        return
    width, height, before = read_png(f("probe.png"))
    start(executable, environment, work, f,
          ["open " + f("box.stl"), "wait-view", "wait-splash",
           "insert OSelection", "wait 300",
           "toolbar-click BtnOSelectionPlane", "wait 100",
           "view-click %d %d left" % (width // 2, height // 2), "wait 300", "ok", "wait 500",
           "toolbar-click btnOPlaneExtraction", "wait 300",
           "set ComboBoxExtractionMethod 0", "apply", "wait 500",
           "control-state " + f("max.txt") + " LabelMaxDistance",
           "save-view-png " + f("fan.png"),
           "ok", "wait 300", "save-view-png " + f("after.png")])
    if not check(os.path.exists(f("max.txt")), "the maximum distance was read"):
        return
    text = open(f("max.txt")).read()
    check("Max distance to plane: 0.000" in text, "the face is flat: %s" % text.strip().replace("\n", " | "))
    if not check(os.path.exists(f("fan.png")) and os.path.exists(f("after.png")), "both views were saved"):
        return
    _, _, fan = read_png(f("fan.png"))
    _, _, after = read_png(f("after.png"))
    r0, g0, b0 = before[height // 2][width // 2]
    r, g, b = fan[height // 2][width // 2]
    # The translucent red (1, 0, 0, 0.5) fan over the face.
    check(r - g > r0 - g0 + 40 and r - b > r0 - b0 + 40,
          "the face is covered by the red fan (%s, was %s)" % ((r, g, b), (r0, g0, b0)))
    r, g, b = after[height // 2][width // 2]
    check(abs((r - g) - (r0 - g0)) < 20, "after OK the fan is gone (%s, was %s)" % ((r, g, b), (r0, g0, b0)))


if __name__ == "__main__":
    sys.exit(main())
