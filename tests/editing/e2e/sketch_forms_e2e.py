#!/usr/bin/python3
"""End to end: the paint-sketch form, the stored small operation forms and
"Stop" in the real program, driven by its test-only command script on the X
server this test runs under.

Paint sketch: a small ball is opened and the paint-sketch form inserted; "Lock
in 2D" turns the view onto the default sketch, and real clicks (xdotool)
draw a polyline of three points, finished by a second click on the last. The
polyline is saved with scale 1 and then with scale 2: xmllint accepts both
files and the second holds the first's points doubled. Loaded back from the
second file and saved again it gives the same points. A polyline that ezdxf
writes into a DXF file, with one point outside the sketch, loads without
that point.

Stored kinds: the plane-intersection sketch ("xy-plane"), delete and stop
(unchecked) are inserted before a Save Model step, and the tree is saved; a
second start opens the tree, rebuilds and saves it again: the tree file and
the STL are the same byte for byte.

Stop: with "Stop" checked, Apply closes the main window the usual way: the
question about the unsaved document is asked (and answered), and the
program ends before the rest of the script.

Usage: sketch_forms_e2e.py PATH/TO/workbench
"""

import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "e2e"))
from workbench_e2e import (binary_stl, check, keep_shots, program_copy, run_in_work, run_script,  # noqa: E402
                           sphere_facets, wait_for, xdotool)
from editing_features_e2e import admesh, have, start  # noqa: E402

PYTHON = "/usr/bin/python3"


def main():
    program = os.path.abspath(sys.argv[1])

    def body(work):
        run_paint_sketch(program, os.path.join(work, "paint"))
        run_stored_kinds(program, os.path.join(work, "stored"))
        run_stop(program, os.path.join(work, "stop"))
    return run_in_work("wb_sketch_forms_e2e_", body)


def polylines(path):
    """The point lists of a polyline-list file, in file order."""
    root = ElementTree.parse(path).getroot()
    return [[(float(p.get("x")), float(p.get("y"))) for p in line.iter("point")] for line in root.iter("polyline")]


def xmllint_accepts(path):
    return subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode == 0


def same_points(a, b, tolerance=0.0015):
    return len(a) == len(b) and all(abs(p[0] - q[0]) <= tolerance and abs(p[1] - q[1]) <= tolerance
                                    for p, q in zip(a, b))


# ---- Paint sketch


def save_polyline(f, name, scale):
    return ["click BtnSavePrimitivesOnSketch", "set EditXMLPrimitivesOutputPath " + f(name),
            "set PBSuperSpinScaleOutputPrimitive %g" % scale, "click BtnSave2DPrimitivesOnSketch"]


def load_polyline(f, name):
    return ["click BtnLoadPrimitivesOnSketch", "set EditXMLPrimitivesInputPath " + f(name),
            "set PBSpinLoadPrimitiveIndex 0", "set PBSuperSpinScaleInputPrimitive 1",
            "click BtnLoad2DPrimitivesOnSketch"]


def run_paint_sketch(program, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(4.0, 12, 24)))
    made = subprocess.run([PYTHON, "-c", "import sys, ezdxf\n"
                           "doc = ezdxf.new('R2000')\n"
                           "doc.modelspace().add_polyline2d([(0, 0), (10, 0), (40, 0), (10, 10)])\n"
                           "doc.saveas(sys.argv[1])\n", f("outline.dxf")])
    check(made.returncode == 0, "ezdxf wrote the DXF file")
    commands = ["open " + f("ball.stl"), "wait-view", "wait-splash", "zoom-all", "insert OPaintSketch",
                "click btnLockSketch",
                "wait 800", "click BtnPolyline", "window-id " + f("main.txt"), "view-rect " + f("view-rect.txt"), "wait-file " + f("clicked"),
                "wait 300", "save-form-png " + f("paintsketch.png"), "save-window-png " + f("paintsketch-window.png")]
    commands += save_polyline(f, "one.xml", 1) + save_polyline(f, "two.xml", 2)
    commands += load_polyline(f, "two.xml") + save_polyline(f, "three.xml", 1)
    commands += load_polyline(f, "outline.dxf") + save_polyline(f, "dxf.xml", 1)
    # The painted sketches are not kept in the tree file: nothing to save.
    commands += ["save-form-png " + f("paintsketch-save.png"), "ok", "answer no"]

    def drive(process):
        if not check(wait_for(f("view-rect.txt"), process), "the script showed the view"):
            return
        time.sleep(0.5)
        left, top, width, height = [int(v) for v in open(f("view-rect.txt")).read().split()]
        cx, cy = left + width // 2, top + height // 2
        # The form's window lies over the view: it goes below the main window
        # (whose title may name the form too).
        forms = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid), "--name",
                                "^Paint Sketch$"], capture_output=True, encoding="utf-8", errors="replace").stdout.split()
        main = open(f("main.txt")).read().strip()
        for window in forms:
            if window != main:
                xdotool("windowmove", window, "0", str(top + height + 80))
        time.sleep(0.5)
        # Near enough to the middle for the points doubled to stay on the
        # sketch.
        points = [(cx - width // 8, cy + height // 8), (cx + width // 8, cy + height // 8), (cx, cy - height // 6)]
        for x, y in points + points[-1:]:
            xdotool("mousemove", str(x), str(y))
            time.sleep(0.2)
            xdotool("click", "1")
            time.sleep(0.3)
        open(f("clicked"), "w").close()

    output = start(executable, environment, work, f, commands, drive)
    shots = ["paintsketch.png", "paintsketch-window.png", "paintsketch-save.png"]
    keep_shots(f, shots)
    for picture in shots:
        check(os.path.exists(f(picture)), "%s was pictured" % picture)
    check("Unable to" not in output, "no failure was reported")
    files = {}
    for name in ("one.xml", "two.xml", "three.xml", "dxf.xml"):
        if check(os.path.exists(f(name)), name + " was written"):
            check(xmllint_accepts(f(name)), "xmllint accepts " + name)
            files[name] = polylines(f(name))
    if "one.xml" in files and "two.xml" in files:
        one, two = files["one.xml"], files["two.xml"]
        check(len(one) == 1 and len(one[0]) == 3, "the clicks made one polyline of three points (%s)" % one)
        doubled = [(2 * x, 2 * y) for x, y in one[0]] if one else []
        check(len(two) == 1 and same_points(two[0], doubled, 0.003),
              "scale 2 doubled the points (%s, %s)" % (one, two))
        check(all(abs(x) > 1 or abs(y) > 1 for x, y in (one[0] if one else [])),
              "the clicks lie apart on the sketch (%s)" % one)
        if "three.xml" in files and two:
            check(same_points(files["three.xml"][0], two[0]), "read back, the doubled polyline is unchanged")
    if "dxf.xml" in files:
        check(same_points(files["dxf.xml"][0], [(0, 0), (10, 0), (10, 10)]),
              "the DXF polyline loads without the point outside the sketch (%s)" % files["dxf.xml"])


# ---- The stored kinds and Stop


def run_stored_kinds(program, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    facets = sphere_facets(10.0, 24, 48)
    open(f("ball.stl"), "wb").write(binary_stl(facets))
    commands = ["open " + f("ball.stl"), "wait-view", "zoom-all",
                "insert OPlaneSketch", "set CheckBoxXYPlane 1", "set ScrollBarMovePlane 40", "apply",
                "save-form-png " + f("planesketch.png"), "ok",
                "insert ODelete", "save-form-png " + f("delete.png"), "ok",
                "insert OStop", "save-form-png " + f("stop.png"), "ok",
                "insert OSaveModel", "set ChBoxOverWrite 1", "set EditFileName " + f("out.stl"), "ok",
                "save-window-png " + f("stored-window.png"), "save-tree " + f("tree.qvm")]
    output = start(executable, environment, work, f, commands)
    shots = ["planesketch.png", "delete.png", "stop.png", "stored-window.png"]
    keep_shots(f, shots)
    check("Unable to" not in output, "no failure was reported")
    if not (check(os.path.exists(f("out.stl")), "Save Model wrote out.stl")
            and check(os.path.exists(f("tree.qvm")), "the tree was saved")):
        return
    if have("admesh"):
        _, figure = admesh(f("out.stl"))
        check(figure("Number of facets", False) == len(facets),
              "the model passed the three forms unchanged (%d facets)" % figure("Number of facets", False))
    os.rename(f("out.stl"), f("out-first.stl"))
    start(executable, environment, work, f,
          ["open-tree " + f("tree.qvm"), "wait-view", "expand-all", "edit Save Model 1", "rebuild", "cancel",
           "save-tree " + f("tree-again.qvm")])
    if check(os.path.exists(f("out.stl")), "the reopened tree's rebuild wrote out.stl"):
        check(open(f("out.stl"), "rb").read() == open(f("out-first.stl"), "rb").read(),
              "the reopened tree writes a byte-equal STL")
    if check(os.path.exists(f("tree-again.qvm")), "the reopened tree was saved again"):
        check(open(f("tree-again.qvm"), "rb").read() == open(f("tree.qvm"), "rb").read(),
              "the reopened tree is saved byte for byte as it was read")


def visible_windows(pid):
    answer = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ""],
                            capture_output=True, encoding="utf-8", errors="replace")
    return answer.stdout.split()


def run_stop(program, work):
    os.makedirs(work)
    executable, environment, f = program_copy(program, work)
    open(f("ball.stl"), "wb").write(binary_stl(sphere_facets(10.0, 12, 24)))
    script = ["wait-activation", "open " + f("ball.stl"), "wait-view", "window-id " + f("main.txt"),
              "wait-file " + f("seen"), "insert OStop", "set ChBoxStop 1", "answer no", "answer no", "answer no",
              "apply", "wait 1000", "document-count " + f("after.txt"), "wait-file " + f("checked"), "quit", ""]
    open(f("script.txt"), "w").write("\n".join(script))
    shown = {}

    def drive(process):
        if not check(wait_for(f("main.txt"), process), "the script named the main window"):
            return
        main = open(f("main.txt")).read().strip()
        shown["before"] = main in visible_windows(process.pid)
        open(f("seen"), "w").close()
        if check(wait_for(f("after.txt"), process), "the script went on after Stop"):
            shown["after"] = main in visible_windows(process.pid)
        open(f("checked"), "w").close()

    process, output = run_script(executable, environment, work, f, drive, 120, "the program ended in time")
    check(process.returncode == 0, "the program exited with 0 (got %s)" % process.returncode)
    check("message (answered no): The feature tree has changed" in output,
          "closing asked about the unsaved document")
    check(shown.get("before") is True and shown.get("after") is False,
          "Stop closed the main window (shown before: %s, after: %s)" % (shown.get("before"), shown.get("after")))


if __name__ == "__main__":
    sys.exit(main())
