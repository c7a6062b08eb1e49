#!/usr/bin/python3
"""End to end: the decimate, clean-up, refine and smooth forms in the real
program on a scan, driven by its test-only command script on the X server
this test runs under.

Our scan-server simulator scans a sphere of radius 10; a first start of the
program takes the scan, meshes it with a triangulate container and writes
the scanned mesh through a Save Model step. A second start opens that scan
file, inserts a Cleanup Mesh, Refine, Smooth and Decimate step one behind
the other, each given values and closed with OK, and a Save Model step
behind them writes the result: admesh reads the STL with the decimated
facet count (or one less: the scan is open) and finds no degenerate facet. The tree is saved, and a third
start that opens it and rebuilds writes a byte-equal STL. Each form is
pictured while open. (A colour box of the rows 7 to 12 would switch the
model the open form inspects to colours per facet, which the hidden rebuild
after reopening does not do: no such box is ticked.)

Usage: operation_forms_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import shutil
import subprocess
import sys


# The shared modules are read from the source tree, which stays clean.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
from editing_e2e import admesh_figure, reopened_rebuild_is_byte_equal, session_starts, simulator_scan  # noqa: E402
import scan_e2e_support as support  # noqa: E402

check = support.check


def main():
    return support.main("wb_operation_forms_e2e_", run)


def scanned_mesh(session, simulator):
    """Scans with the simulator and writes the triangulated scan to scan.stl."""
    f = session.f
    simulator_scan(session, simulator, support,
                   ["select Scan 1", "insert OTriangulateContainer", "set EditCalibFile " + f("Calibration.xml"), "ok",
                    "select Model 2", "insert OSaveModel", "set EditFileName " + f("scan.stl"), "ok"])


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    start = session_starts(session)

    scanned_mesh(session, simulator)
    if not check(os.path.exists(f("scan.stl")), "the scan was meshed and written"):
        return
    scanned = admesh_figure(subprocess.run(["admesh", f("scan.stl")], capture_output=True, encoding="utf-8", errors="replace").stdout,
                            "Number of facets")
    print("the scanned mesh holds %d facets" % scanned)
    check(scanned > 4000, "the scanned mesh holds more facets than the decimation keeps (%d)" % scanned)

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
        report = subprocess.run(["admesh", f("out.stl")], capture_output=True, encoding="utf-8", errors="replace").stdout
        # admesh's first column is the file as read. A contraction takes two
        # facets, one at the scan's rim, so the count may end one below.
        read = report[report.find("Number of facets"):].split(":")[1].split()
        check(read and int(read[0]) in (1999, 2000), "admesh reads 2000 facets, or 1999 (%s)" % read[:1])
        check(admesh_figure(report, "Degenerate facets") == 0, "admesh finds no degenerate facet")
        check(admesh_figure(report, "Facets removed") == 0, "admesh removes no facet")

    # Reopened: the stored settings rebuild into the same file.
    reopened_rebuild_is_byte_equal(f, start)


if __name__ == "__main__":
    sys.exit(main())
