#!/usr/bin/python3
"""End to end: the Set Texture form in the real program.

Our scan-server simulator sends its calibration (two cameras); the program
(a temporary copy of its program folder, driven by its test-only command
script) opens the simulator's sphere, inserts Set Texture, adds three
pictures named by the scanner's convention through the open dialog, shows
the registration of the selected one in the edits, takes the calibration,
a texture size of 512 x 1024 and a scale of 0.5, rebuilds without a
message, and saves the tree. A second start opens the tree again: the list,
the registrations, the sizes and the scale come back, and the record's
projection block is the one the tree file format gives (the calibration
file, the sizes, the count and per picture its name, rotation, position and
camera).

Usage: set_texture_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

check = support.check
PICTURES = ["_0_1_0_0_RGB.bmp", "_1_2_90_0_RGB.bmp", "_0_3_37,5_12_RGB.bmp"]
# Camera, rotation (radians) and position of each, as the names give them.
REGISTRATIONS = [(0, 0.0, 0.0), (1, math.pi / 2, 0.0), (0, 37.5 * math.pi / 180, 12.0)]


def write_bmp(path, width, height, bgr):
    """A 24-bit bitmap of one colour (blue, green, red)."""
    stride = (width * 3 + 3) & ~3
    rows = (bytes(bgr) * width + b"\0" * (stride - width * 3)) * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + rows)


def red_pixels(path):
    """Pixels of a PNG whose red stands well above green and blue."""
    _, _, rows = support.e2e.read_png(path)
    return sum(1 for row in rows for (r, g, b) in row if r > g + 80 and r > b + 80)


def state(f, name):
    """The lines control-state wrote for a control."""
    return open(f(name + ".txt")).read().split("\n")


def set_texture_record(tree):
    """The data of the first record of group 3, code 48 (Set Texture):
    its bytes from the frame on, or None."""
    # A frame: valid flag (16 bits), length (32), group and kind code (16
    # each); only the record's own frame fits all of these.
    for start in range(len(tree) - 12):
        valid, length, group, code = struct.unpack("<HIHH", tree[start:start + 10])
        if valid == 1 and group == 3 and code == 48 and 288 + 533 <= length <= len(tree) - start:
            return tree[start:start + length]
    return None


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    sim, port = session.start_simulator(simulator)
    try:
        support.fetch_calibration(port, f("Calibration.xml"))
    finally:
        sim.terminate()
        sim.wait()
    # As large as the simulator's camera pictures; camera 0's are red.
    for name, (camera, _, _) in zip(PICTURES, REGISTRATIONS):
        write_bmp(f(name), 1280, 1024, (0, 0, 230) if camera == 0 else (0, 200, 0))
    session.run_script(
        ["wait-activation", "open " + f("sphere.stl"), "wait-view", "expand-all", "zoom-all",
         "save-view-png " + f("plain.png"), "insert Set Texture",
         "open-files " + "|".join(f(name) for name in PICTURES), "click BtnAdd",
         "control-state " + f("lines.txt") + " ListBox", "set ListBox 2",
         "control-state " + f("camera.txt") + " EditCamera", "control-state " + f("rotation.txt") + " EditRotation",
         "control-state " + f("position.txt") + " EditPosition",
         "set EditCalibrationFile " + f("Calibration.xml"), "set ComboBoxTextureWidth 2",
         "set ComboBoxTextureHeight 3", "set TrackBarTextureScale 5", "save-form-png " + f("form.png"), "ok",
         "wait 500", "save-view-png " + f("textured.png"),
         "save-tree " + f("tree.qvm"), "quit"])
    session.check_script_ran()
    check("Unable to set texture" not in session.output, "the rebuild raised no message")
    # The sphere takes camera 0's red where that camera saw it best.
    red = [red_pixels(f(name)) for name in ("plain.png", "textured.png")]
    # (the program's badge in the view's corner has a little orange of its own)
    check(red[0] < 200 and red[1] > 20000, "the view shows the pictures' red only once textured (%s, %s)" % tuple(red))
    lines = state(f, "lines")
    check(lines[0] == "1 1" and lines[1:4] == [n[:-4] for n in PICTURES],
          "the list shows the three base names (got %r)" % lines[:4])
    check(state(f, "camera")[:2] == ["1 1", "0.000000"], "the selected picture's camera shows, enabled")
    check(abs(float(state(f, "rotation")[1]) - 37.5 * math.pi / 180) < 0.01, "its rotation in radians")
    check(abs(float(state(f, "position")[1]) - 12) < 1e-6, "its position")

    if not check(os.path.exists(f("tree.qvm")), "the tree was saved"):
        return
    record = set_texture_record(open(f("tree.qvm"), "rb").read())
    if check(record is not None, "the tree holds a Set Texture record"):
        block = record[len(record) - 533 - 268 * 3:]
        calibration = block[265 + 1:265 + 1 + block[265]].decode("cp1252")
        check(calibration == f("Calibration.xml"), "the record keeps the calibration file (%r)" % calibration)
        check(struct.unpack("<iii", block[521:533]) == (512, 1024, 3), "the sizes and the picture count")
        for i, (camera, rotation, position) in enumerate(REGISTRATIONS):
            entry = block[533 + 268 * i:533 + 268 * (i + 1)]
            name = entry[1:1 + entry[0]].decode("cp1252")
            r, p, c = struct.unpack("<ffi", entry[256:268])
            check(name == f(PICTURES[i]) and c == camera and abs(r - rotation) < 1e-6 and abs(p - position) < 1e-6,
                  "picture %d is stored with its registration (%r, %s, %s, %s)" % (i, name, r, p, c))

    session.run_script(
        ["wait-activation", "open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Set Texture 1",
         "control-state " + f("lines2.txt") + " ListBox", "set ListBox 1",
         "control-state " + f("camera2.txt") + " EditCamera", "control-state " + f("rotation2.txt") + " EditRotation",
         "control-state " + f("width2.txt") + " ComboBoxTextureWidth",
         "control-state " + f("height2.txt") + " ComboBoxTextureHeight",
         "control-state " + f("scale2.txt") + " TrackBarTextureScale",
         "control-state " + f("file2.txt") + " EditCalibrationFile", "cancel", "quit"])
    session.check_script_ran()
    check(state(f, "lines2")[1:4] == PICTURES, "the reopened list shows the three file names")
    check(state(f, "camera2")[1] == "1.000000", "the second picture's camera came back")
    check(abs(float(state(f, "rotation2")[1]) - math.pi / 2) < 0.01, "and its rotation")
    check(state(f, "width2")[1] == "2" and state(f, "height2")[1] == "3", "the sizes came back")
    check(state(f, "scale2")[1] == "5", "the scale came back")
    check(state(f, "file2")[1] == f("Calibration.xml"), "the calibration file came back")
    session.keep_pictures("set_texture_", ["form.png", "plain.png", "textured.png"])


if __name__ == "__main__":
    sys.exit(support.main("wb_set_texture_e2e_", run))
