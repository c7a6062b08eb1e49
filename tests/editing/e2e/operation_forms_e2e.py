#!/usr/bin/python3
"""End to end: the decimate, clean-up, refine and smooth forms in the real
program, driven by its test-only command script on the X server this test
runs under.

A generated sphere is opened; a Cleanup Mesh, Refine, Smooth and Decimate
step are inserted one behind the other, each given values and closed with
OK, and a Save Model step behind them writes the result: admesh reads the
STL with the decimated facet count and finds no degenerate facet. The tree
is saved, and a second start that opens it and rebuilds writes a byte-equal
STL. Each form is pictured while open. (A colour box of the rows 7 to 12
would switch the model the open form inspects to colours per facet, which
the hidden rebuild after reopening does not do: no such box is ticked.)

Usage: operation_forms_e2e.py PATH/TO/workbench
"""

import os
import shutil
import subprocess
import sys


# The shared modules are read from the source tree, which stays clean.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editing_e2e import admesh_figure, command_starts, main_in_work_folder, reopened_rebuild_is_byte_equal  # noqa: E402,E501
from workbench_e2e import binary_stl, check, sphere_facets  # noqa: E402


def main():
    return main_in_work_folder("wb_operation_forms_e2e_", run)


def run(program, work):
    f, start = command_starts(program, work, seconds=400)

    facets = sphere_facets(20.0, 40, 80)
    open(f("scan.stl"), "wb").write(binary_stl(facets))

    commands = ["open " + f("scan.stl"), "wait-view",
                "insert OCleanup", "set ChBoxDuplicates 1", "set ChBoxDelSlivers 1",
                "save-form-png " + f("cleanup.png"), "ok",
                "insert ORefine", "set ComboBoxType 1", "set PBSuperSpinMaxEdgeLength 1.2",
                "save-form-png " + f("refine.png"), "ok",
                "insert OSmooth", "set ComboBoxType 0", "set EditIterations 4", "set EditLambda 0.5",
                "set EditKpb 0.1", "save-form-png " + f("smooth.png"), "ok",
                "insert ODecimate", "set ComboBoxType 1", "set EditTrianglesAfterCount 2000",
                "save-form-png " + f("decimate.png"), "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "save-tree " + f("tree.qvm")]
    output = start("first", commands)
    shots = os.environ.get("WB_SCREENSHOT_DIR")
    for name in ("cleanup", "refine", "smooth", "decimate"):
        picture = f(name + ".png")
        check(os.path.exists(picture), "the %s form was pictured" % name)
        if shots and os.path.exists(picture):
            shutil.copy(picture, os.path.join(shots, "e2e-%s-form.png" % name))
    check("Unable to perform" not in output, "no step failed")

    if check(os.path.exists(f("out.stl")), "out.stl was written") and shutil.which("admesh"):
        report = subprocess.run(["admesh", f("out.stl")], capture_output=True, text=True).stdout
        check(admesh_figure(report, "Number of facets") == 2000, "admesh reads 2000 facets")
        check(admesh_figure(report, "Degenerate facets") == 0, "admesh finds no degenerate facet")
        check(admesh_figure(report, "Facets removed") == 0, "admesh removes no facet")

    # Reopened: the stored settings rebuild into the same file.
    reopened_rebuild_is_byte_equal(f, start)


if __name__ == "__main__":
    sys.exit(main())
