#!/usr/bin/python3
"""End to end: the reduce, noise-reduction and triangulate forms in the real
program on a scanned point cloud, driven by its test-only command script on
the X server this test runs under.

Our scan-server simulator scans a sphere of radius 10; a first start of the
program takes the scan and writes its points as a PTA file through a Save
Model step. A second start opens that PTA scan, inserts a Reduce, a Noise
Reduction and a Triangulate step one behind the other, each given values and
closed with OK (the noise form after an Apply, so that its picture shows
the preview of its settings), and a Save Model step behind them writes the
mesh: admesh
reads the STL and finds no degenerate facet and nothing to remove. The tree
is saved, and a third start that opens it and rebuilds writes a byte-equal
STL (the noise removed again, as after OK). Each form is pictured while
open.

Usage: point_cloud_forms_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import shutil
import struct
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
    return support.main("wb_point_cloud_forms_e2e_", run)


def pta_points(name):
    """The point count a PTA file announces (version word, then count)."""
    with open(name, "rb") as f:
        first, second = struct.unpack("<ii", f.read(8))
    return second if 0 <= first <= 20 else first


def scanned_cloud(session, simulator):
    """Scans with the simulator and writes the scan's points to scan.pta."""
    simulator_scan(session, simulator, support,
                   ["select Scan 1", "insert OSaveModel", "set EditFileName " + session.f("scan.pta"), "ok"])


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    start = session_starts(session)

    scanned_cloud(session, simulator)
    if not check(os.path.exists(f("scan.pta")), "the scan was written as a PTA file"):
        return
    points = pta_points(f("scan.pta"))
    print("the scan holds %d points" % points)
    check(points > 5000, "the scan holds points to thin (%d)" % points)

    commands = ["open " + f("scan.pta"), "wait-view",
                "insert OReduce", "set ComboBoxType 0", "set EditPointDistance 0.4", "set EditMinClusterSize 1",
                "save-form-png " + f("reduce.png"), "ok",
                "insert ONoiseReduct", "set EditPointClusterDist 1.5", "set ScrollBar2 10", "apply",
                "save-form-png " + f("noise.png"), "ok",
                "insert OTriangulate", "set ComboBoxType 0", "set EditNearestNaighboorMaxDist 1.2",
                "set EditMaxDistToVertex 1.6", "save-form-png " + f("triangulate.png"), "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "save-tree " + f("tree.qvm")]
    output = start("first", commands)
    shots = os.environ.get("WB_SCREENSHOT_DIR")
    for name in ("reduce", "noise", "triangulate"):
        picture = f(name + ".png")
        check(os.path.exists(picture), "the %s form was pictured" % name)
        if shots and os.path.exists(picture):
            shutil.copy(picture, os.path.join(shots, "e2e-%s-form.png" % name))
    check("Unable to perform" not in output, "no step failed")
    check("cannot rebuild" not in output, "the triangulation reported no failure")

    if check(os.path.exists(f("out.stl")), "out.stl was written") and shutil.which("admesh"):
        report = subprocess.run(["admesh", f("out.stl")], capture_output=True, encoding="utf-8", errors="replace").stdout
        facets = admesh_figure(report, "Number of facets")
        print("the triangulated scan holds %d facets" % facets)
        check(facets > points / 4, "admesh reads a mesh over the thinned points (%d facets)" % facets)
        check(admesh_figure(report, "Degenerate facets") == 0, "admesh finds no degenerate facet")
        check(admesh_figure(report, "Facets removed") == 0, "admesh removes no facet")

    # Reopened: the stored settings rebuild into the same file.
    reopened_rebuild_is_byte_equal(f, start)


if __name__ == "__main__":
    sys.exit(main())
