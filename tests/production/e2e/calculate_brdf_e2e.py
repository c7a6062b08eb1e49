#!/usr/bin/python3
"""End to end: the reflectance calculation and material forms in the real program.

Our scan-server simulator sends its calibration (two cameras); the program
(a temporary copy of its program folder, driven by its test-only command
script) opens the simulator's sphere, inserts Calculate BRDF, adds four
pictures (camera 0 under lights 0, 1 and 2, camera 1 under light 0, their
registration read from the names), gives the calibration and six flat light
maps and rebuilds; its materials are saved as a definition file. A BRDF
Material form after it shows the reflectance shading and loads that file
back: the same corner colours.

Usage: calculate_brdf_e2e.py PATH/TO/workbench PATH/TO/scanserver-sim
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scanner", "e2e"))
import scan_e2e_support as support  # noqa: E402

e2e = support.e2e
check = support.check
# Base name (camera first), light, colour (blue, green, red).
PICTURES = [("_0_1_0_0_RGB", 0, (60, 90, 200)), ("_0_2_0_0_RGB", 1, (100, 70, 50)),
            ("_0_3_0_0_RGB", 2, (40, 160, 80)), ("_1_4_0_0_RGB", 0, (90, 90, 90))]


def write_bmp(path, width, height, bgr, bits=24):
    """A bitmap of one colour (blue, green, red); with 8 bits a grey palette."""
    if bits == 8:
        stride = (width + 3) & ~3
        rows = (b"\x40" * width + b"\0" * (stride - width)) * height
        palette = b"".join(struct.pack("<4B", i, i, i, 0) for i in range(256))
    else:
        stride = (width * 3 + 3) & ~3
        rows = (bytes(bgr) * width + b"\0" * (stride - width * 3)) * height
        palette = b""
    offset = 54 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + palette + rows)


def definition_rows(path):
    """The numbers of a definition file, line by line."""
    raw = open(path, "rb").read()
    check(raw.endswith(b"\r\n") and raw.count(b"\n") == raw.count(b"\r\n"), path + " has CR LF line ends")
    return [[float(w) for w in line.split()] for line in raw.decode("ascii").split("\r\n")[:-1]]


def run(program, simulator, work):
    session = support.Session(program, work)
    f = session.f
    sim, port = session.start_simulator(simulator)
    try:
        support.fetch_calibration(port, f("Calibration.xml"))
    finally:
        sim.terminate()
        sim.wait()
    stl_facets = struct.unpack("<I", open(f("sphere.stl"), "rb").read()[80:84])[0]
    for name, _, bgr in PICTURES:
        write_bmp(f(name + ".bmp"), 1280, 1024, bgr)
    for light in range(3):
        write_bmp(f("diffuse%d.bmp" % light), 64, 32, (150 - 20 * light, 120, 100 + 20 * light))
        write_bmp(f("specular%d.bmp" % light), 64, 32, (90, 80 + 10 * light, 100))
    write_bmp(f("grey.bmp"), 64, 32, (0, 0, 0), bits=8)
    script = ["wait-activation", "open " + f("sphere.stl"), "wait-view", "expand-all", "insert Calculate BRDF",
              "open-files " + "|".join(f(p[0] + ".bmp") for p in PICTURES), "click BtnAdd"]
    for i, (_, light, _) in enumerate(PICTURES):
        script += ["set ListBox %d" % i, "set EditLight %d" % light]
    script += ["control-state " + f("lines.txt") + " ListBox", "set TC1 1",
               "set EditCalibrationFile " + f("Calibration.xml")]
    for light in range(3):
        script += ["set EditLightDiffuse%d %s" % (light, f("diffuse%d.bmp" % light)),
                   "set EditLightSpecular%d %s" % (light, f("specular%d.bmp" % light))]
    # A light map of another bit depth first: the calculation's message.
    script += ["set EditLightDiffuse1 " + f("grey.bmp"), "apply", "wait 300",
               "set EditLightDiffuse1 " + f("diffuse1.bmp")]
    script += ["save-form-png " + f("setup.png"), "save-view-png " + f("plain.png"), "apply", "wait 500",
               "brdf-save " + f("calculated.txt"), "set TC1 0", "save-form-png " + f("images.png"), "ok",
               "wait 500", "insert BRDF Material", "apply", "wait 500", "save-view-png " + f("brdf.png"),
               "save-form-png " + f("material.png"), "open-file " + f("calculated.txt"), "click BtnLoad", "wait 500",
               "brdf-save " + f("loaded.txt"), "ok", "wait 500"]
    script += ["quit"]
    session.run_script(script, timeout=480)
    session.check_script_ran()
    lines = open(f("lines.txt")).read().split("\n")
    check(lines[1:5] == [p[0] for p in PICTURES], "the list shows the four base names (got %r)" % lines[:5])

    calculated = definition_rows(f("calculated.txt"))
    facets = (len(calculated) - 3) // 6
    check(len(calculated) == 3 + 6 * facets and facets > 0.9 * stl_facets,
          "3 + 6F lines for the %d facets of the sphere (got %d lines)" % (stl_facets, len(calculated)))
    check(calculated[0] == [20.0] and calculated[1] == [1.0], "shine 20 and constant 1 (got %r)" % calculated[:2])
    mu = calculated[2][0]
    check(1.0 <= mu <= 2.0, "the fitted index lies in [1, 2] (got %r)" % mu)
    corners = calculated[3:]
    diffuse = corners[0::2]
    check(all(len(r) == 3 for r in corners), "three numbers on every colour line")
    check(all(max(r) > 0 for r in diffuse), "every facet carries a material (no corner left without colour)")
    greys = [r for r in diffuse if r[0] == r[1] == r[2]]
    grey = max(set(r[0] for r in greys), key=lambda g: sum(1 for r in greys if r[0] == g)) if greys else None
    unseen = sum(1 for r in diffuse if r == [grey] * 3)
    check(grey is not None and unseen > len(diffuse) // 10,
          "the side no camera sees keeps the grey 1 - Ks (%d of %d corners at %r)" % (unseen, len(diffuse), grey))
    check(len(diffuse) - unseen > len(diffuse) // 10, "the seen side took colours of its own")

    loaded = definition_rows(f("loaded.txt"))
    check(loaded[0] == [20.0] and loaded[3:] == corners, "the material form read back the same corner colours")
    plain, brdf = e2e.read_png(f("plain.png")), e2e.read_png(f("brdf.png"))
    check(e2e.changed_fraction(plain, brdf) > 0.01, "the reflectance shading shows in the view")
    check("Unable to calculate BRDF (Bitmap not 24 bit)" in session.output,
          "a light map of 8 bits gives the calculation's message")
    session.keep_pictures("calculate_brdf_", ["setup.png", "images.png", "material.png", "plain.png", "brdf.png"])


if __name__ == "__main__":
    sys.exit(support.main("wb_calculate_brdf_e2e_", run))
