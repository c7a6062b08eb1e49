#!/usr/bin/python3
"""End to end: the Calibrate Light form in the real program.

Our scan-server simulator sends its calibration (two cameras); the program
(a temporary copy of its program folder, driven by its test-only command
script) opens the simulator's sphere, inserts Calibrate Light, adds one
picture per camera through the open dialog (one file at a time, paths with
"RGB"), gives each its camera, takes the calibration and rebuilds: the fit's
info panel has counted its iterations and is hidden again, the map pictures
are in the temp folder below the data root, and the Images tab shows the
light map.

Usage: calibrate_light_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
PICTURES = [("sphere_cam0_RGB.bmp", 0, (40, 60, 200)), ("sphere_cam1_RGB.bmp", 1, (40, 200, 60))]
SCRATCH = ["sphere_cam0_RGB_map.bmp", "sphere_cam0_RGB_mapConfidence.bmp", "sphere_cam1_RGB_Rmap.bmp",
           "sphere_cam1_RGB_RmapConfidence.bmp", "map.bmp", "mapConfidence.bmp", "Rmap.bmp", "RmapConfidence.bmp",
           "Lslow.bmp", "Diffuse.bmp", "RmapPredicted.bmp"]


def write_bmp(path, width, height, bgr):
    """A 24-bit bitmap of one colour (blue, green, red)."""
    stride = (width * 3 + 3) & ~3
    rows = (bytes(bgr) * width + b"\0" * (stride - width * 3)) * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + rows)


def state(f, name):
    """The lines control-state wrote for a control."""
    return open(f(name + ".txt")).read().split("\n")


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    root = os.path.join(work, "root")
    os.environ["WB_DATA_ROOT"] = root
    sim, port = session.start_simulator(simulator)
    try:
        support.fetch_calibration(port, f("Calibration.xml"))
    finally:
        sim.terminate()
        sim.wait()
    script = ["wait-activation", "open " + f("sphere.stl"), "wait-view", "expand-all", "insert Calibrate Light"]
    for i, (name, camera, bgr) in enumerate(PICTURES):
        write_bmp(f(name), 1280, 1024, bgr)
        script += ["open-files " + f(name), "click BtnAdd", "set ListBox %d" % i, "set EditCamera %d" % camera]
    script += ["control-state " + f("lines.txt") + " ListBox",
               "set EditCalibrationFile " + f("Calibration.xml"), "apply", "wait 500",
               "control-state " + f("info.txt") + " PanelInfo",
               "control-state " + f("siterations.txt") + " LabelSIterations",
               "control-state " + f("literations.txt") + " LabelLIterations",
               "save-form-png " + f("settings.png"), "set TC1 2", "save-form-png " + f("images.png"), "ok",
               "wait 500", "save-window-png " + f("window.png"), "quit"]
    session.run_script(script, timeout=480)
    session.check_script_ran()
    check("Unable to set calibrate ligh" not in session.output, "the rebuild raised no message")
    lines = state(f, "lines")
    check(lines[1:3] == [p[0] for p in PICTURES], "the list shows both file names (got %r)" % lines[:3])
    check(state(f, "info")[0].startswith("0"), "the info panel is hidden after the fit (%r)" % state(f, "info")[:2])
    for label in ("siterations", "literations"):
        text = state(f, label)[1]
        check(text.endswith(" iterations.") and int(text.split()[0]) > 0, "%s counted (%r)" % (label, text))
    for name in SCRATCH:
        check(os.path.exists(os.path.join(root, "temp", name)), name + " is in the data root's temp folder")
    session.keep_pictures("calibrate_light_", ["settings.png", "images.png", "window.png"])


if __name__ == "__main__":
    sys.exit(support.main("wb_calibrate_light_e2e_", run))
