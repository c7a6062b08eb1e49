#!/usr/bin/python3
"""End to end: the model-convert (26) and demonstration (27) editions in the
real program.

"workbench --edition 26" opens the shipped "OsmarConvert.qvm" of the program
folder with Open model enabled and Save model not; Open model asks for the
model at once (the dialog answers a sphere's STL) and enables Save model,
which runs the converting steps and opens the save step, whose own panel
takes the VRML file's name;
its OK writes the file, which tovrmlx3d reads.

The demonstration edition (27): "workbench --edition 27" opens the shipped
"OsmarDemo.qvm"; Open model reads a sphere through the input model's own
editor, Add/remove material makes the copy of the original; the view
buttons then hide the modified model (the view is empty) and show the
original (the sphere is drawn again), as the view's pixels show. The
windows are kept as pictures (WB_SCREENSHOT_DIR).

Usage: osmar_editions_e2e.py PATH/TO/workbench
"""

import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scanner", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "app", "e2e"))
import scan_e2e_support as support  # noqa: E402
from workbench_e2e import read_png  # noqa: E402

check = support.check
e2e = support.e2e


def read(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def button(skin, name):
    """(enabled) of a process button in a skin-text, None without it."""
    found = re.search(r"^button %s visible=\d enabled=(\d)" % name, skin, re.M)
    return None if found is None else found.group(1) == "1"


def write_sphere(path, radius=1.0, levels=4):
    """A text STL of an octahedron subdivided Levels times onto a sphere."""
    def unit(p):
        n = math.sqrt(sum(x * x for x in p))
        return tuple(x / n for x in p)

    x, y, z = (1, 0, 0), (0, 1, 0), (0, 0, 1)
    mx, my, mz = (-1, 0, 0), (0, -1, 0), (0, 0, -1)
    faces = [(x, y, z), (y, mx, z), (mx, my, z), (my, x, z), (y, x, mz), (mx, y, mz), (my, mx, mz), (x, my, mz)]
    for _ in range(levels):
        finer = []
        for a, b, c in faces:
            ab, bc, ca = (unit([(p + q) / 2 for p, q in zip(u, v)]) for u, v in ((a, b), (b, c), (c, a)))
            finer += [(a, ab, ca), (ab, b, bc), (ca, bc, c), (ab, bc, ca)]
        faces = finer
    with open(path, "w") as f:
        f.write("solid sphere\n")
        for face in faces:
            n = unit(tuple(sum(v[i] for v in face) for i in range(3)))
            f.write(" facet normal %g %g %g\n  outer loop\n" % n)
            for v in face:
                f.write("   vertex %g %g %g\n" % tuple(radius * c for c in v))
            f.write("  endloop\n endfacet\n")
        f.write("endsolid sphere\n")
    return len(faces)


def convert(session):
    os.makedirs(session.files, exist_ok=True)
    sphere, output = session.f("sphere.stl"), session.f("converted.wrl")
    write_sphere(sphere)
    session.run_script(["dialog-answer - file=" + sphere, "wait-activation", "wait 1500",
                        "skin-text " + session.f("start.txt"), "save-window-png " + session.f("convert_start.png"),
                        "skin-click btnOsmarOpen", "wait 1000", "skin-text " + session.f("opened.txt"),
                        "skin-click btnOsmarSave", "wait 1500", "skin-text " + session.f("saving.txt"),
                        "save-window-png " + session.f("convert_save.png"),
                        "save-form-png " + session.f("convert_save_form.png"),
                        "set EditOsmarFile " + output, "click BtnOsmarOK", "wait 1000", "quit"],
                       timeout=300, options=["--edition", "26"])
    session.check_script_ran()
    start = read(session.f("start.txt"))
    check(button(start, "btnOsmarOpen") is True, "Open model is enabled at the start")
    check(button(start, "btnOsmarSave") is False, "Save model is not enabled at the start")
    check(button(read(session.f("opened.txt")), "btnOsmarSave") is True, "Save model is enabled once a model is open")
    check("Incompatible" not in session.output, "the shipped tree binds every item")
    check(os.path.exists(output), "the converted model was saved")
    if os.path.exists(output) and shutil.which("tovrmlx3d"):
        parsed = subprocess.run(["tovrmlx3d", output, "--encoding", "classic"], capture_output=True, text=True)
        check(parsed.returncode == 0, "tovrmlx3d reads the VRML file: " + parsed.stderr[-300:])
        check("IndexedFaceSet" in parsed.stdout, "the VRML file holds a face set")
    session.keep_pictures("osmar_", ["convert_start.png", "convert_save.png", "convert_save_form.png"])


def model_pixels(path):
    """The shaded (grey, not white) pixels in the middle of a window
    picture, where the view shows the model."""
    if not os.path.exists(path):
        return 0
    width, height, rows = read_png(path)
    return sum(1 for row in rows[height // 4:3 * height // 4] for p in row[width // 4:3 * width // 4]
               if max(p[:3]) < 200 and max(p[:3]) - min(p[:3]) < 30)


def demo(session):
    os.makedirs(session.files, exist_ok=True)
    sphere = session.f("sphere.stl")
    write_sphere(sphere, radius=40.0)
    shots = ["demo_start.png", "demo_models.png", "demo_hidden.png", "demo_original.png"]
    session.run_script(["dialog-answer - file=" + sphere, "wait-activation", "wait 1500",
                        "skin-text " + session.f("demo_start.txt"), "save-window-png " + session.f(shots[0]),
                        "skin-click btnOsmarOpen", "wait 1500", "skin-click btnOsmarAddRemove", "wait 1500",
                        "zoom-all", "wait 500", "save-window-png " + session.f(shots[1]),
                        "skin-click btnOsmarViewModified", "wait 800", "save-window-png " + session.f(shots[2]),
                        "skin-click btnOsmarViewOriginal", "wait 800", "save-window-png " + session.f(shots[3]),
                        "skin-text " + session.f("demo_end.txt"), "quit"],
                       timeout=300, options=["--edition", "27"])
    session.check_script_ran()
    start = read(session.f("demo_start.txt"))
    check(button(start, "btnOsmarOpen") is True, "Open model is enabled at the start")
    check(button(start, "btnOsmarDiffMap") is False, "the difference map is not enabled at the start")
    check("Incompatible" not in session.output, "the shipped tree binds every item")
    shown, hidden, original = (model_pixels(session.f(n)) for n in shots[1:])
    check(shown > 2000, "the modified model is drawn (%d pixels)" % shown)
    check(hidden < shown // 20, "Show/hide modified model hides it (%d pixels left of %d)" % (hidden, shown))
    check(original > 2000, "Show/hide original model shows the copy (%d pixels)" % original)
    session.keep_pictures("osmar_", shots)


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="wb_osmar_e2e_")
    try:
        convert(support.Session(program, os.path.join(work, "convert")))
        demo(support.Session(program, os.path.join(work, "demo")))
    finally:
        if not e2e.FAILURES:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for inspection: " + work)
    if e2e.FAILURES:
        print("%d check(s) failed" % len(e2e.FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
