#!/usr/bin/python3
"""End to end: the simple-operation form's scan-data tools and dot-plate
comparison in the real program, driven by its test-only command script on
the X server this test runs under.

Our scan-server simulator scans a sphere with extended scan data; a first
start of the program takes the scan and writes its points as a PTA file. A
second start opens that scan, inserts "Simple Operation" behind it and runs
"Point Quality Colours" (the view then shows the stereo points blue and the
single-camera points green) and "Show SubScans and ScanLines" (one subscan
of the scan in its camera colours, with the counts in the page's labels).
A third start opens two dot-plate point sets written here, the second the
first with every dot moved a little, and compares them: the arrows from the
measured dots towards the reference dots are seen in the view.

Usage: simple_operation_scan_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import struct
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "editing", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scanner", "e2e"))
from editing_e2e import session_starts, simulator_scan  # noqa: E402
import scan_e2e_support as support  # noqa: E402
from workbench_e2e import read_png  # noqa: E402

check = support.check


def main():
    return support.main("wb_simple_operation_scan_e2e_", run)


def write_dot_plate(name, jitter):
    """A 6 x 4 dot plate at the home position as a PTA file of extended
    scan points (version 8), each dot moved by Jitter in a fixed pattern."""
    records = []
    for j in range(4):
        for i in range(6):
            dx = jitter * ((i * 7 + j * 3) % 5 - 2) / 2
            dy = jitter * ((i * 3 + j * 5) % 5 - 2) / 2
            records.append(struct.pack("<3fBf3f3fBhhB", 4.0 * i - 10 + dx, 4.0 * j - 6 + dy, 0, 4, 30.0,
                                       0, 0, 1, 0, 0, 0, 0, 0, 0, 3))
    with open(name, "wb") as f:
        f.write(struct.pack("<ii", 8, len(records)) + b"".join(records))


def pixels(path, test):
    _, _, rows = read_png(path)
    return sum(1 for row in rows for pixel in row if test(*pixel))


def blue(r, g, b):
    return b > 180 and r < 80 and g < 80


def green(r, g, b):
    return g > 90 and r < 60 and b < 60


def label(path):
    return open(path).read().split("\n")[1] if os.path.exists(path) else ""


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    start = session_starts(session)

    simulator_scan(session, simulator, support,
                   ["select Scan 1", "insert OSaveModel", "set EditFileName " + f("scan.pta"), "ok"])
    if not check(os.path.exists(f("scan.pta")), "the scan was written as a PTA file"):
        return
    output = start("scan tools", [
        "open " + f("scan.pta"), "wait-view", "select Model 1", "insert Simple Operation",
        "set ComboBoxOperation 57", "apply", "wait 300", "zoom-all", "wait 300", "save-view-png " + f("quality.png"),
        "save-form-png " + f("quality-form.png"),
        "set ComboBoxOperation 54", "set PBSuperSpinSubScan 1", "apply", "wait 300",
        "save-view-png " + f("subscan.png"), "save-form-png " + f("subscan-form.png"),
        "control-state " + f("subscans.txt") + " TntLabelSubscan",
        "control-state " + f("scanlines.txt") + " TntLabelScanLine"])
    check("Unable to perform simple operation" not in output, "the scan tools raised no message")
    session.keep_pictures("simple-operation-", ["quality.png", "quality-form.png", "subscan.png", "subscan-form.png"])
    if check(os.path.exists(f("quality.png")), "the view was saved with the quality colours"):
        stereo, single = pixels(f("quality.png"), blue), pixels(f("quality.png"), green)
        print("quality colours: %d blue, %d green pixels" % (stereo, single))
        check(stereo > 200, "the stereo points are blue (%d pixels)" % stereo)
        check(single > 20, "the single-camera points are green (%d pixels)" % single)
    if check(os.path.exists(f("subscan.png")), "the view was saved with one subscan"):
        shown = pixels(f("subscan.png"), blue)
        print("subscan display: %d blue pixels" % shown)
        check(0 < shown < pixels(f("quality.png"), blue), "one subscan shows fewer points (%d)" % shown)
    check(label(f("subscans.txt")).startswith("Show subscan of "), "the subscan count is shown (%s)"
          % label(f("subscans.txt")))
    check(label(f("scanlines.txt")).startswith("Show scanline of "), "the scan-line count is shown (%s)"
          % label(f("scanlines.txt")))

    write_dot_plate(f("reference.pta"), 0)
    write_dot_plate(f("measured.pta"), 0.04)
    output = start("dot plates", [
        "open " + f("reference.pta"), "wait-view", "open-source " + f("measured.pta"), "wait-view",
        "tree-text " + f("items.txt"), "select Model 2", "insert Simple Operation",
        "set ComboBoxOperation 64", "link Model 1", "apply", "wait 300", "zoom-all", "wait 300", "save-view-png " + f("arrows.png"),
        "control-state " + f("axis.txt") + " TntLabelAxisPos"])
    check("Unable to perform simple operation" not in output, "the comparison raised no message")
    session.keep_pictures("simple-operation-", ["arrows.png"])
    check(label(f("axis.txt")) == "Rot 0.000 Lin 0.000 Swing0.000", "the home image is shown (%s)"
          % label(f("axis.txt")))
    if check(os.path.exists(f("arrows.png")), "the view was saved with the arrows"):
        arrows = pixels(f("arrows.png"), blue)
        print("dot-plate arrows: %d blue pixels" % arrows)
        check(arrows > 100, "the arrows are drawn (%d pixels)" % arrows)


if __name__ == "__main__":
    sys.exit(main())
